#pragma once

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

// The desktop window manager of the main window.
class WindowManager {
public:
    static constexpr const char* kPluginName = "window_manager";
    virtual ~WindowManager() = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    // Completes when the window may be shown.
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;
    virtual void setSize(QSize logicalSize) = 0;
    virtual QSize size() const = 0;
    virtual void setMinimumSize(QSize logicalSize) = 0;
    virtual void center() = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void setResizable(bool resizable) = 0;
};
