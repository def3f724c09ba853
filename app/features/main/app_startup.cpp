/*
 * Runs the start-up steps in order and turns an exception from the database step onwards into a
 * false result, with one line on the console and in the log. Steps left unset are skipped, an
 * unset desktopStyle means the phone size, but a window manager is required.
 */
#include "features/main/app_startup.h"

#include "core/platform/plugins/window_manager.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace AppStartup {

QSize windowSize(bool desktopStyle) { return desktopStyle ? kDesktopSize : kPhoneSize; }

QString errorLine(const QString& prefix, const QString& error, const QString& stack)
{
    return prefix + error + QLatin1Char('\n') + stack;
}

namespace {

QCoro::Task<> prepareWindow(WindowManager* windows, bool desktopStyle)
{
    if (!windows)
        throw std::runtime_error("no window manager");
    co_await windows->ensureInitialized();
    co_await windows->waitUntilReadyToShow();
    // Sized before centring, since the centred position depends on the size; run() shows the
    // window only after all of this.
    windows->setSize(windowSize(desktopStyle));
    windows->center();
    windows->setMinimumSize(kMinimumSize);
    windows->setTitle(QString::fromLatin1(kTitle));
}

} // namespace

QCoro::Task<bool> run(StartupSteps steps, WindowManager* windows)
{
    // Goes first so that the hooks are in place for the steps that follow.
    if (steps.installErrorHooks)
        steps.installErrorHooks();
    QString failure;
    try {
        if (steps.setupDatabase)
            co_await steps.setupDatabase();
        if (steps.initPrefs)
            co_await steps.initPrefs();
        const bool desktopStyle = steps.desktopStyle && steps.desktopStyle();
        co_await prepareWindow(windows, desktopStyle);
        windows->show();
        windows->focus();
        // A refusal becomes an exception to share the failure path below; an unset step counts as
        // success.
        if (steps.runRootView && !steps.runRootView())
            throw std::runtime_error("the root view cannot be built");
        co_return true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // A missing window manager gives "GLOBAL_ERROR: no window manager", a line feed and "at
    // start-up".
    const QString line = errorLine(QStringLiteral("GLOBAL_ERROR: "), failure, QStringLiteral("at start-up"));
    // Straight to the console: the framework hook would log it a second time.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    if (steps.logToFile)
        steps.logToFile(line);
    co_return false;
}

} // namespace AppStartup
