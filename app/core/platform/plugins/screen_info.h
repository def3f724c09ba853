#pragma once

#include <QRect>

// The screen the main window is on.
class ScreenInfo {
public:
    static constexpr const char* kPluginName = "screen_info";
    virtual ~ScreenInfo() = default;

    // Available geometry in logical pixels.
    virtual QRect availableGeometry() const = 0;
    virtual qreal devicePixelRatio() const = 0;
};
