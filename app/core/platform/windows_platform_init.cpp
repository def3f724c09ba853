/*
 * Runs four start-up steps in a fixed order, each awaited before the next, and reports them on the
 * console. The database, directory and resource steps write their line and change nothing else;
 * the last one asks the window manager to make the window resizable. A failure in that step
 * becomes a console line, so the caller still sees a normal end.
 */
#include "core/platform/windows_platform_init.h"

#include "core/platform/plugin_registry.h"
#include "core/platform/plugins/window_manager.h"

#include <QDebug>

#include <exception>

namespace {

void console(const QString& line) { qInfo().noquote() << line; }

// Names folders nothing reads; creating them would only litter the working folder.
QCoro::Task<> ensureDirectory(QString) { co_return; }

QCoro::Task<> initializeDatabase()
{
    console(QStringLiteral("[Windows] Database initialization"));
    co_return;
}

QCoro::Task<> initializeDirectories()
{
    co_await ensureDirectory(QStringLiteral("./data/app_data"));
    co_await ensureDirectory(QStringLiteral("./data/temp"));
    console(QStringLiteral("[Windows] Directories initialized"));
}

QCoro::Task<> initializeResources()
{
    co_await ensureDirectory(QStringLiteral("./resources"));
    console(QStringLiteral("[Windows] Resources initialized"));
}

QCoro::Task<> configureAppBehavior()
{
    // A missing window manager is thrown so that it takes the same path as an exception from
    // setResizable: one log line, then a normal return.
    try {
        WindowManager* windows = PluginRegistry::get<WindowManager>();
        if (!windows)
            throw std::runtime_error("no window manager");
        windows->setResizable(true);
        console(QStringLiteral("[Windows] App behavior configured"));
    } catch (const std::exception& e) {
        console(QStringLiteral("[Windows] Behavior config error: ") + QString::fromUtf8(e.what()));
    }
    // With no co_await in the body, this statement is what makes the function a coroutine.
    co_return;
}

} // namespace

namespace WindowsPlatformInit {

QCoro::Task<> initialize()
{
    console(QStringLiteral("[Windows] Starting initialization..."));
    co_await initializeDatabase();
    co_await initializeDirectories();
    co_await initializeResources();
    co_await configureAppBehavior();
    console(QStringLiteral("[Windows] Initialization completed"));
}

} // namespace WindowsPlatformInit
