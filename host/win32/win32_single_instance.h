#pragma once

#include <windows.h>

namespace win32 {

inline constexpr const wchar_t* kSingleInstanceMutex = L"Local\\Marlowfen-SingleInstance";
inline constexpr const wchar_t* kWindowTitle = L"Marlowfen";
// The property that marks the host's main window: the window class is the toolkit's, not ours to name.
inline constexpr const wchar_t* kWindowMarker = L"Marlowfen.HostWindow";

enum class InstanceClaim {
    First,     // this process holds the mutex until it ends
    Another,   // another instance holds it: this one ends with 0
    Unguarded, // the mutex could not be made: run without the guard
};

struct ClaimResult {
    InstanceClaim claim;
    bool broughtForward; // Another: its window was found and brought to the front
};

// Takes the per-logon mutex; when another instance holds it, restores its window if minimised and brings it forward.
ClaimResult ClaimSingleInstance();

// Marks window as the one a second start brings forward.
void MarkInstanceWindow(HWND window);

// The top-level window with the marker and the exact title, or null.
HWND FindInstanceWindow();

} // namespace win32
