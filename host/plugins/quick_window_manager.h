/*
 * Declares the window manager that works on a window it does not own.
 */
#pragma once

#include "core/platform/plugins/window_manager.h"

#include <QPointer>
#include <QQuickWindow>

// Window management over the host's main window.
class QuickWindowManager final : public WindowManager {
public:
    explicit QuickWindowManager(QQuickWindow* window);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow() override;
    void setSize(QSize logicalSize) override;
    QSize size() const override;
    void setMinimumSize(QSize logicalSize) override;
    void center() override;
    void setTitle(const QString& title) override;
    void show() override;
    void focus() override;
    void setResizable(bool resizable) override;

private:
    QPointer<QQuickWindow> m_window;
    // The last minimum asked for through setMinimumSize, kept so that setResizable(true) can
    // restore it after a lock has raised the window's own minimum.
    QSize m_minimum;
};
