/*
 * Checks the console rule twice: with injected probes that count how often they are asked, and for
 * real in a second process. For the latter the test starts this same program detached and with a
 * flag; main sees the flag and runs the console check instead of the tests, and the exit code
 * carries the outcome back.
 */
#include "win32_console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

TEST(SetUpConsoleTest, OpensAConsoleOnlyWithoutAParentConsoleAndUnderADebugger)
{
    struct Case {
        bool parentConsole;
        bool debugger;
        bool opens;
    };
    const Case cases[] = {
        {true, true, false},
        {true, false, false},
        {false, true, true},
        {false, false, false},
    };
    for (const Case& c : cases) {
        int attachAsked = 0;
        int debuggerAsked = 0;
        int opened = 0;
        win32::SetUpConsole({
            [&] { return ++attachAsked, c.parentConsole; },
            [&] { return ++debuggerAsked, c.debugger; },
            [&] { ++opened; },
        });
        EXPECT_EQ(attachAsked, 1);
        // The parent's console is tried first; the debugger matters only without one.
        EXPECT_EQ(debuggerAsked, c.parentConsole ? 0 : 1);
        EXPECT_EQ(opened, c.opens ? 1 : 0) << c.parentConsole << c.debugger;
    }
}

// A child without any console opens one of its own; what it then prints on stdout goes to that console.
TEST(AttachDebugConsoleTest, DetachedProgramGetsAConsoleForItsOutput)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // CreateProcessW may write into the command line, so it is a mutable string; the quotes keep a
    // path with blanks together as one argument.
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --open-console";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                               &startup, &child));
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
    // The child itself returns 0 to 3, so 99 cannot be mistaken for one of its results.
    DWORD code = 99;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    EXPECT_EQ(code, 0u) << "1: a console was there before, 2: none after, 3: stdout does not reach it";
}

namespace {

int openConsoleAndPrint()
{
    // GetConsoleCP gives 0 in a process without a console, which also covers a console that has no
    // window.
    if (GetConsoleWindow() || GetConsoleCP() != 0)
        return 1;
    win32::AttachDebugConsole();
    if (GetConsoleCP() == 0)
        return 2;
    // The flush forces the buffered text out, so a stream that leads nowhere shows up here.
    if (std::printf("on the console\n") <= 0 || std::fflush(stdout) != 0)
        return 3;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--open-console")
        return openConsoleAndPrint();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
