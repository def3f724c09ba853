/*
 * Drives AppStartup::run with recorded steps and a fake window manager, then checks the call
 * order, the window's size and what reaches the log when a step fails. RecordingStartup::steps()
 * builds closures that write into the window manager's own call list, so steps and window calls
 * compare as one sequence. The closures point back at the fixture, which must outlive the run and
 * stay where it is. The ErrorHooks tests check which Qt messages count as framework errors and how
 * lines are prefixed on their way to the installed sink.
 */
#include "features/main/app_startup.h"
#include "core/utils/async.h"
#include "features/main/error_hooks.h"

#include "support/fake_plugins.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <gtest/gtest.h>

namespace {

// Start-up steps that record their turn in one list with the window's calls.
struct RecordingStartup {
    FakeWindowManager windows;
    QStringList log;
    bool desktop = false;
    // Makes the database step throw after it has recorded its turn, so the failed step still shows
    // in the call list.
    bool failDatabase = false;

    StartupSteps steps()
    {
        StartupSteps s;
        s.installErrorHooks = [this] { windows.calls << QStringLiteral("errorHooks"); };
        s.setupDatabase = keptFake([this]() -> QCoro::Task<> {
            windows.calls << QStringLiteral("setupDatabase");
            if (failDatabase)
                throw std::runtime_error("disk full");
            co_return;
        });
        s.initPrefs = keptFake([this]() -> QCoro::Task<> {
            windows.calls << QStringLiteral("initPrefs");
            co_return;
        });
        s.desktopStyle = [this] { return desktop; };
        s.runRootView = [this] {
            windows.calls << QStringLiteral("rootView");
            return true;
        };
        s.logToFile = [this](const QString& line) { log << line; };
        return s;
    }
};

} // namespace

TEST(AppStartupTest, RunsItsStepsInOrderAndSizesTheWindowByTheStyle)
{
    for (const bool desktop : {false, true}) {
        RecordingStartup r;
        r.desktop = desktop;
        // Compared as an optional, so a run that yields no value fails as well as one that yields
        // false.
        EXPECT_EQ(runTask(AppStartup::run(r.steps(), &r.windows)), std::optional<bool>(true));
        EXPECT_EQ(r.windows.calls,
                  (QStringList{"errorHooks", "setupDatabase", "initPrefs", "ensureInitialized", "waitUntilReadyToShow",
                               "setSize", "center", "setMinimumSize", "setTitle", "show", "focus", "rootView"}));
        EXPECT_EQ(r.windows.currentSize, desktop ? QSize(1180, 820) : QSize(450, 845));
        EXPECT_EQ(r.windows.minimumSize, QSize(360, 640));
        EXPECT_EQ(r.windows.title, QStringLiteral("Marlowfen"));
        EXPECT_TRUE(r.windows.visible);
        EXPECT_TRUE(r.log.isEmpty());
    }
}

TEST(AppStartupTest, AFailedStepIsLoggedAndNoWindowIsShown)
{
    RecordingStartup r;
    r.failDatabase = true;
    EXPECT_EQ(runTask(AppStartup::run(r.steps(), &r.windows)), std::optional<bool>(false));
    EXPECT_EQ(r.windows.calls, (QStringList{"errorHooks", "setupDatabase"}));
    EXPECT_FALSE(r.windows.visible);
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log.first().startsWith(QStringLiteral("GLOBAL_ERROR: disk full\n"))) << r.log.first().toStdString();
}

TEST(AppStartupTest, WithoutAWindowManagerTheRootViewIsNotStarted)
{
    RecordingStartup r;
    EXPECT_EQ(runTask(AppStartup::run(r.steps(), nullptr)), std::optional<bool>(false));
    // The root view step records into this fake even when run() gets no window manager, so a view
    // started by mistake would show here.
    EXPECT_FALSE(r.windows.calls.contains(QStringLiteral("rootView")));
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log.first().startsWith(QStringLiteral("GLOBAL_ERROR: no window manager")));
}

TEST(ErrorHooksTest, FrameworkErrorsAreTheViewsWarningsAndEveryCriticalMessage)
{
    EXPECT_TRUE(ErrorHooks::isFrameworkError(QtCriticalMsg, "default", QStringLiteral("x")));
    EXPECT_TRUE(ErrorHooks::isFrameworkError(QtWarningMsg, "qml", QStringLiteral("x")));
    EXPECT_TRUE(ErrorHooks::isFrameworkError(QtWarningMsg, "default",
                                             QStringLiteral("qrc:/qt/qml/Marlowfen/X.qml:3: TypeError")));
    // This warning has neither the qml category nor a QML source location in its text, so it does
    // not count.
    EXPECT_FALSE(ErrorHooks::isFrameworkError(QtWarningMsg, "default", QStringLiteral("[Chat] offline")));
    EXPECT_FALSE(ErrorHooks::isFrameworkError(QtInfoMsg, "qml", QStringLiteral("x")));
}

TEST(ErrorHooksTest, EscapedErrorsOfAsyncStepsReachTheLogAsGlobalErrors)
{
    QStringList lines;
    ErrorHooks::install([&lines](const QString& line) { lines << line; });
    qWarning("qrc:/x.qml:1: ReferenceError: y is not defined");
    reportEscapedError(QStringLiteral("[Test] step"), QStringLiteral("boom"));
    // The sink is replaced before the assertions, because it refers to the local list and a
    // failing ASSERT leaves the function at once.
    ErrorHooks::install({});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("QT_ERROR: qrc:/x.qml:1: ReferenceError: y is not defined\n")));
    EXPECT_EQ(lines.at(1), QStringLiteral("GLOBAL_ERROR: boom\n[Test] step"));
}
