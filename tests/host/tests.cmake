target_link_libraries(${target} PRIVATE host_lib)
add_dependencies(${target} Marlowfen)

# A stand-in app library for the host's process tests.
add_library(host_fake_app MODULE ${CMAKE_CURRENT_SOURCE_DIR}/host/fake_app/fake_app.cpp)
target_include_directories(host_fake_app PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_link_libraries(host_fake_app PRIVATE Qt6::Quick marlowfen_warnings)
add_dependencies(${target} host_fake_app)
target_compile_definitions(${target} PRIVATE HOST_FAKE_APP_PATH="$<TARGET_FILE:host_fake_app>")

# The Win32 layer's test programs, cross-built and run under wine (scripts/win32-tests). Once per pair of layout
# trees is enough: the phone layout's tree runs it.
if(MARLOWFEN_LAYOUT STREQUAL "phone")
  add_test(NAME host_win32_under_wine COMMAND ${CMAKE_SOURCE_DIR}/scripts/win32-tests)
  set_tests_properties(host_win32_under_wine PROPERTIES LABELS peer SKIP_RETURN_CODE 77 TIMEOUT 1200)
endif()
