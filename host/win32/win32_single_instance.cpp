/*
 * Guards against a second instance with a named mutex, and finds the first one's window by a
 * property and its title.
 */
#include "win32_single_instance.h"

#include <cwchar>
#include <iterator>

namespace win32 {

namespace {

BOOL CALLBACK matchInstanceWindow(HWND window, LPARAM found)
{
    if (!GetPropW(window, kWindowMarker))
        return TRUE;
    // A longer title is cut to 63 characters, which still cannot equal the much shorter
    // kWindowTitle.
    wchar_t title[64] = {};
    const int length = GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    if (length <= 0 || std::wcscmp(title, kWindowTitle) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

} // namespace

void MarkInstanceWindow(HWND window) { SetPropW(window, kWindowMarker, reinterpret_cast<HANDLE>(1)); }

HWND FindInstanceWindow()
{
    HWND found = nullptr;
    EnumWindows(matchInstanceWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

ClaimResult ClaimSingleInstance()
{
    // Held, never closed, until the process ends; the system releases it then.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
    if (!mutex)
        return {InstanceClaim::Unguarded, false};
    // CreateMutexW succeeds in both cases; only the last error tells them apart, so no other call
    // may come in between.
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return {InstanceClaim::First, false};
    HWND running = FindInstanceWindow();
    if (running) {
        if (IsIconic(running))
            ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
    }
    // Without this, the second process would keep the mutex alive after the first has ended.
    CloseHandle(mutex);
    return {InstanceClaim::Another, running != nullptr};
}

} // namespace win32
