#pragma once

#include <functional>

namespace win32 {

// Opens a console of the program's own and points stdout and stderr at it.
void AttachDebugConsole();

// What the console rule asks the system; tests inject their own answers.
struct ConsoleProbes {
    std::function<bool()> attachToParentConsole;
    std::function<bool()> debuggerPresent;
    std::function<void()> attachDebugConsole;

    static ConsoleProbes system();
};

// Started from a console: output goes there. Otherwise a console of its own opens only under a debugger.
void SetUpConsole(const ConsoleProbes& probes = ConsoleProbes::system());

} // namespace win32
