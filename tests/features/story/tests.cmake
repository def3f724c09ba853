# The kill test starts the queue runner as a process of its own.
add_dependencies(${target} story_queue_runner)
target_compile_definitions(${target} PRIVATE STORY_QUEUE_RUNNER="$<TARGET_FILE:story_queue_runner>")
