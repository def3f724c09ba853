# The feed page tests play clips through the media module, loaded from beside the app library.
add_dependencies(${target} media)
