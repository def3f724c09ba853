/*
 * Turns the user's light-or-dark app setting in the registry into a window's title bar colour, and
 * does so again when the colourisation message arrives. Reading and writing both go through the
 * functions of a ThemeAccess, so the choice itself calls no system API.
 */
#include "win32_theme.h"

#include <dwmapi.h>

namespace win32 {

ThemeAccess ThemeAccess::system()
{
    return {
        []() -> std::optional<DWORD> {
            DWORD value = 0;
            DWORD size = sizeof value;
            // RRF_RT_REG_DWORD makes a value of any other type fail, so it ends as nullopt and not
            // as misread bytes.
            const LSTATUS status =
                RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                             L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
            if (status != ERROR_SUCCESS)
                return std::nullopt;
            return value;
        },
        [](HWND window, DWORD attribute, const void* value, DWORD size) {
            return DwmSetWindowAttribute(window, attribute, value, size);
        },
    };
}

void ApplySystemTheme(HWND window, const ThemeAccess& access)
{
    const std::optional<DWORD> light = access.readAppsUseLightTheme();
    if (!light)
        return;
    const BOOL dark = *light == 0 ? TRUE : FALSE;
    access.setWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof dark);
}

bool HandleThemeMessage(HWND window, UINT message, const ThemeAccess& access)
{
    if (message != WM_DWMCOLORIZATIONCOLORCHANGED)
        return false;
    ApplySystemTheme(window, access);
    // True even if the setting was unreadable and nothing changed.
    return true;
}

} // namespace win32
