#pragma once

#include <windows.h>

namespace win32 {

struct WindowRect {
    int x;
    int y;
    int width;
    int height;
    bool operator==(const WindowRect&) const = default;
};

inline constexpr UINT kBaseDpi = 96;

// Logical pixels to device pixels at dpi: each value times dpi / 96, truncated toward zero.
WindowRect ScaleForDpi(WindowRect logical, UINT dpi);

// The DPI of the monitor nearest to the (unscaled) point; 96 when the system cannot tell.
UINT MonitorDpiAt(int x, int y);

} // namespace win32
