#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>

class QQuickWindow;

// What the host does its own way on each system: the console, the single-instance guard, the arguments and the
// window's native touches. Linux: host_platform_linux.cpp; Windows: host_platform_win.cpp, over host/win32.
class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    static std::unique_ptr<HostPlatform> create();

    // Before anything prints.
    virtual void setUpConsole() = 0;
    // True when this is the one instance of the user; false when another runs (it was asked to come forward).
    virtual bool claimSingleInstance() = 0;
    // The arguments after the program path, as UTF-8. qtArguments: what the application object saw.
    virtual QList<QByteArray> arguments(const QStringList& qtArguments) = 0;
    // Once the root view exists: a second start may bring the window forward from now on.
    virtual void adoptWindow(QQuickWindow* window) = 0;
};

namespace HostWindow {
// Restores a minimised or hidden window, raises it and gives it the focus.
void bringForward(QQuickWindow* window);
} // namespace HostWindow
