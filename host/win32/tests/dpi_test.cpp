/*
 * Checks the scaling against fixed rectangles, and the monitor query only against a lower bound,
 * since the actual DPI depends on the machine.
 */
#include "win32_dpi.h"

#include <gtest/gtest.h>

TEST(ScaleForDpiTest, ScalesTheMainWindowRequestAndTruncates)
{
    const win32::WindowRect request{10, 10, 1280, 720};
    struct Case {
        UINT dpi;
        win32::WindowRect expected;
    };
    // At 120 dpi the factor is 1.25: 10 becomes 12.5 and is cut to 12, while 1280 gives exactly
    // 1600.
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {192, {20, 20, 2560, 1440}},
    };
    for (const Case& c : cases) {
        const win32::WindowRect scaled = win32::ScaleForDpi(request, c.dpi);
        EXPECT_EQ(scaled, c.expected) << c.dpi << ": " << scaled.x << ", " << scaled.y << ", " << scaled.width << " x "
                                      << scaled.height;
    }
    // Truncated toward zero, also left of the primary monitor.
    EXPECT_EQ(win32::ScaleForDpi({-10, 7, 1, 3}, 120), (win32::WindowRect{-12, 8, 1, 3}));
}

TEST(MonitorDpiAtTest, GivesAUsableDpiForTheOrigin) { EXPECT_GE(win32::MonitorDpiAt(10, 10), 96u); }
