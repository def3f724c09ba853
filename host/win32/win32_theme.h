#pragma once

#include <windows.h>

#include <functional>
#include <optional>

namespace win32 {

// Desktop window manager attribute: a dark title bar (a 4-byte BOOL).
inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// What the theme follows and where it goes; tests inject both.
struct ThemeAccess {
    // The user's "AppsUseLightTheme" as a 32-bit value; none when it cannot be read as one.
    std::function<std::optional<DWORD>()> readAppsUseLightTheme;
    std::function<HRESULT(HWND, DWORD attribute, const void* value, DWORD size)> setWindowAttribute;

    static ThemeAccess system();
};

// A dark title bar when the user's apps use the dark theme (value 0), a light one for any other value; an
// unreadable value changes nothing.
void ApplySystemTheme(HWND window, const ThemeAccess& access = ThemeAccess::system());

// For the window's message handling: the colourisation notice re-applies the theme. True when it was that message.
bool HandleThemeMessage(HWND window, UINT message, const ThemeAccess& access = ThemeAccess::system());

} // namespace win32
