#pragma once

#include <QSize>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

class WindowManager;

// The app's start-up, step by step in its fixed order. Each step is handed in, so tests run it with fakes.
struct StartupSteps {
    // Framework, platform and uncaught errors to the log file.
    std::function<void()> installErrorHooks;
    std::function<QCoro::Task<>()> setupDatabase;
    std::function<QCoro::Task<>()> initPrefs;
    std::function<bool()> desktopStyle;
    // Builds the root view; false when it cannot.
    std::function<bool()> runRootView;
    std::function<void(const QString&)> logToFile;
};

namespace AppStartup {

inline constexpr QSize kPhoneSize{450, 845};
inline constexpr QSize kDesktopSize{1180, 820};
inline constexpr QSize kMinimumSize{360, 640};
inline constexpr const char* kTitle = "Marlowfen";

// The window's size for the layout style.
QSize windowSize(bool desktopStyle);

// Runs the start-up; gives false after logging the failure ("GLOBAL_ERROR: ...") when a step failed, in which
// case the root view was not started.
QCoro::Task<bool> run(StartupSteps steps, WindowManager* windows);

// The line written for an error that escaped: prefix, the error, a line feed and what is known of where it came from.
QString errorLine(const QString& prefix, const QString& error, const QString& stack);

} // namespace AppStartup
