# Cross-builds the Qt-free Win32 layer (host/win32) with mingw-w64; its test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# A missing tool stops the configuration with one line naming it and its Debian package.
function(marlowfen_require_tool variable program package)
  find_program(${variable} ${program} PATHS /usr/lib/wine)
  if(NOT ${variable})
    message(FATAL_ERROR "${program} is missing: install the Debian package ${package} (scripts/setup)")
  endif()
endfunction()
marlowfen_require_tool(MARLOWFEN_MINGW_CXX x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix)
marlowfen_require_tool(MARLOWFEN_MINGW_CC x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix)
marlowfen_require_tool(MARLOWFEN_WINDRES x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64)
marlowfen_require_tool(MARLOWFEN_WINE wine wine)
marlowfen_require_tool(MARLOWFEN_WINE64 wine64 wine64)
marlowfen_require_tool(MARLOWFEN_XVFB_RUN xvfb-run xvfb)

set(CMAKE_C_COMPILER ${MARLOWFEN_MINGW_CC})
set(CMAKE_CXX_COMPILER ${MARLOWFEN_MINGW_CXX})
set(CMAKE_RC_COMPILER ${MARLOWFEN_WINDRES})
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static, so wine needs none of MinGW's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
