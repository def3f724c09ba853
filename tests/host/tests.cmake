target_link_libraries(${target} PRIVATE host_lib)
add_dependencies(${target} Marlowfen)
