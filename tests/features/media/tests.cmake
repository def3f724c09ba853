# The media tests load the media module from beside the app library.
add_dependencies(${target} media)
# The chat video send test uses the chat tests' fakes; one of them is a QObject, so its header is moc'ed here too.
target_sources(${target} PRIVATE ${dir}/../chat/chat_queue_fakes.h)
