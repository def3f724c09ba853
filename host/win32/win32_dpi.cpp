/*
 * Scales window rectangles and finds the DPI to scale them by.
 */
#include "win32_dpi.h"

#include <shellscalingapi.h>

namespace win32 {

WindowRect ScaleForDpi(WindowRect logical, UINT dpi)
{
    const double scale = static_cast<double>(dpi) / kBaseDpi;
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(logical.x), scaled(logical.y), scaled(logical.width), scaled(logical.height)};
}

UINT MonitorDpiAt(int x, int y)
{
    HMONITOR monitor = MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    // A failed query and a DPI of 0 both fall back to 96, so a caller never scales a window down
    // to nothing.
    if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY) != S_OK || dpiX == 0)
        return kBaseDpi;
    return dpiX;
}

} // namespace win32
