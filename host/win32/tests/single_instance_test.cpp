/*
 * Tests the single-instance guard across real processes, since the claim depends on who else holds
 * the mutex. Child starts this program again in a mode that main picks by its first argument, and
 * the exit code brings the result back. A holding child signals its ready event once it has the
 * mutex, then waits for the quit event. The tests must wait for ready before they make their own
 * claim, or they could become the first instance themselves.
 */
#include "win32_single_instance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Modes of this program when the test starts it as a second process.
constexpr const char* kHoldWithWindow = "--hold-with-window";
constexpr const char* kHoldWithoutWindow = "--hold-without-window";
constexpr const char* kClaim = "--claim";

LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeWindow(const wchar_t* title)
{
    static const wchar_t* const className = L"MarlowfenSingleInstanceTest";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = plainProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // A second call in the same process fails because the class exists already; the result is
    // ignored, as the window can be created either way.
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

// The process id keeps the events of different children apart, and parent and child can each build
// the same name without passing it on.
std::wstring eventName(const wchar_t* what, DWORD pid)
{
    return L"Local\\MarlowfenTest-" + std::wstring(what) + std::to_wstring(pid);
}

// The first instance: holds the mutex, optionally with a marked, minimised window, until the test lets it go.
int hold(bool withWindow)
{
    if (win32::ClaimSingleInstance().claim != win32::InstanceClaim::First)
        return 3;
    if (withWindow) {
        HWND window = makeWindow(win32::kWindowTitle);
        win32::MarkInstanceWindow(window);
        ShowWindow(window, SW_SHOWMINIMIZED);
    }
    // The events are only opened here: the parent creates them before it lets this process run, so
    // a missing one means it was not started by Child.
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName(L"ready", GetCurrentProcessId()).c_str());
    HANDLE quit = OpenEventW(SYNCHRONIZE, FALSE, eventName(L"quit", GetCurrentProcessId()).c_str());
    if (!ready || !quit)
        return 4;
    SetEvent(ready);
    // The window's messages keep flowing, so a second start can restore it.
    while (MsgWaitForMultipleObjects(1, &quit, FALSE, 60000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        // With one handle, WAIT_OBJECT_0 + 1 means messages are waiting. The queue is drained
        // completely, because the next wait wakes only for new input. The quit event or 60 seconds
        // without either ends the outer loop.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return 0;
}

// This program started again in one of the modes above.
class Child {
public:
    explicit Child(const char* mode)
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + std::wstring(mode, mode + strlen(mode));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // The child starts suspended because the event names need its process id; it runs only
        // once both events exist.
        EXPECT_TRUE(CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                   nullptr, &startup, &m_info));
        // Manual-reset events stay signalled once set, so a wait that begins later still sees
        // them.
        m_ready = CreateEventW(nullptr, TRUE, FALSE, eventName(L"ready", m_info.dwProcessId).c_str());
        m_quit = CreateEventW(nullptr, TRUE, FALSE, eventName(L"quit", m_info.dwProcessId).c_str());
        ResumeThread(m_info.hThread);
    }
    ~Child()
    {
        // Setting quit again after finish changes nothing. A test that stops early at a failed
        // assertion still releases its child here.
        SetEvent(m_quit);
        WaitForSingleObject(m_info.hProcess, 30000);
        CloseHandle(m_info.hProcess);
        CloseHandle(m_info.hThread);
        CloseHandle(m_ready);
        CloseHandle(m_quit);
    }
    bool waitUntilHolding()
    {
        // Waiting on the process as well ends the wait at once when the child exits before it is
        // ready; the result is then false.
        HANDLE both[] = {m_ready, m_info.hProcess};
        return WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0;
    }
    // Lets the child go and gives its exit code; 99 is a value none of the modes returns.
    DWORD finish()
    {
        SetEvent(m_quit);
        WaitForSingleObject(m_info.hProcess, 30000);
        DWORD code = 99;
        GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION m_info{};
    HANDLE m_ready = nullptr;
    HANDLE m_quit = nullptr;
};

} // namespace

// A second start restores the first instance's minimised window and reports another instance; a window with the
// same title but without the host's marker is left alone.
TEST(ClaimSingleInstanceTest, SecondStartRestoresTheMarkedWindow)
{
    // The decoy belongs to the test process and is minimised too, so restoring the wrong window
    // would show in the checks below.
    HWND decoy = makeWindow(win32::kWindowTitle);
    ShowWindow(decoy, SW_SHOWMINIMIZED);
    Child first(kHoldWithWindow);
    ASSERT_TRUE(first.waitUntilHolding());
    HWND running = win32::FindInstanceWindow();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(running, decoy);
    EXPECT_TRUE(IsIconic(running));

    // This claim does not keep the mutex: on Another the function closes its handle, so the test
    // process does not block the later tests.
    const win32::ClaimResult result = win32::ClaimSingleInstance();
    EXPECT_EQ(result.claim, win32::InstanceClaim::Another);
    EXPECT_TRUE(result.broughtForward);
    EXPECT_FALSE(IsIconic(running));
    EXPECT_TRUE(IsIconic(decoy));
    EXPECT_EQ(first.finish(), 0u);
    DestroyWindow(decoy);
}

TEST(ClaimSingleInstanceTest, FirstInstanceWithoutWindowStillEndsTheSecond)
{
    Child first(kHoldWithoutWindow);
    ASSERT_TRUE(first.waitUntilHolding());
    const win32::ClaimResult result = win32::ClaimSingleInstance();
    EXPECT_EQ(result.claim, win32::InstanceClaim::Another);
    EXPECT_FALSE(result.broughtForward);
    EXPECT_EQ(first.finish(), 0u);
}

// The mutex lives as long as its holder: once the first ends, the next start is the first again.
TEST(ClaimSingleInstanceTest, EndedHolderFreesTheMutex)
{
    {
        Child first(kHoldWithoutWindow);
        ASSERT_TRUE(first.waitUntilHolding());
        EXPECT_EQ(first.finish(), 0u);
    }
    // This mode never looks at the quit event; it claims once and returns the claim as its exit
    // code, so finish can be called without waiting for ready.
    Child next(kClaim);
    EXPECT_EQ(next.finish(), static_cast<DWORD>(win32::InstanceClaim::First));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kHoldWithWindow)
        return hold(true);
    if (argc > 1 && std::string(argv[1]) == kHoldWithoutWindow)
        return hold(false);
    if (argc > 1 && std::string(argv[1]) == kClaim)
        return static_cast<int>(win32::ClaimSingleInstance().claim);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
