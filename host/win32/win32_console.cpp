/*
 * Decides whether the program gets a console and connects the standard streams to a newly opened
 * one. The decision goes through probes that can be replaced.
 */
#include "win32_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace win32 {

void AttachDebugConsole()
{
    // Fails when the process already has a console; the streams then stay as they are.
    if (!AllocConsole())
        return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // The C++ streams follow the reopened C files.
    std::ios::sync_with_stdio();
    // Output tried before the console existed may have left error flags, which would block later
    // writes.
    std::cout.clear();
    std::cerr.clear();
}

ConsoleProbes ConsoleProbes::system()
{
    return {
        [] { return AttachConsole(ATTACH_PARENT_PROCESS) != 0; },
        [] { return IsDebuggerPresent() != 0; },
        [] { AttachDebugConsole(); },
    };
}

void SetUpConsole(const ConsoleProbes& probes)
{
    if (!probes.attachToParentConsole() && probes.debuggerPresent())
        probes.attachDebugConsole();
}

} // namespace win32
