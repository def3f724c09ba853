/*
 * Exercises MainShellState without any view: start steps, tab selection, unread badge, account
 * checks and the desktop chat pane. ShellFixture hands the shell a set of services that append to
 * one call list, so a test reads both what was called and in which order. Tests change the
 * fixture's answers before triggering the shell, then call settle() where the work goes on through
 * the event loop. The fixture is declared before the shell in each test, because the services
 * point into it and the shell still logs through them while it is being destroyed.
 */
#include "features/main/app_controllers.h"
#include "features/main/main_shell_state.h"

#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// A shell whose every service is a recording fake.
struct ShellFixture {
    QStringList calls;
    int unread = 0;
    int permRises = 0;
    // The second value is the lock mark: 1 makes the shell log the member out, even beside a
    // "success" answer.
    AccountCheckAnswer answer{QStringLiteral("success"), 0};
    bool locked = false;
    ChatController chat;
    // Holds the callback the shell registered, so a test can play a permission rise by calling it.
    // It stays empty until the listening start step has run.
    std::function<void()> permRise;

    MainShellServices services()
    {
        MainShellServices s;
        s.checkUpdate = [this](QQuickItem*) { calls << QStringLiteral("checkUpdate"); };
        s.account = [] {
            // The first two parts reach the account check joined, as +86138.
            return ShellAccount{QStringLiteral("+86"), QStringLiteral("138"), QStringLiteral("pw"),
                                QStringLiteral("res")};
        };
        s.checkAccount =
            keptFake([this](QString account, QString password, QString resource) -> QCoro::Task<AccountCheckAnswer> {
                calls << QStringLiteral("checkAccount %1 %2 %3").arg(account, password, resource);
                co_return answer;
            });
        s.refreshSelfPerm = [this](qint64 ms) { calls << QStringLiteral("refreshSelfPerm %1").arg(ms); };
        s.listenPermissionVersion = [this](QObject*, std::function<void()> onRise) {
            calls << QStringLiteral("listenPermissionVersion");
            permRise = std::move(onRise);
            // A default connection is an empty one: nothing real is connected, and the rise comes
            // from the test alone.
            return QMetaObject::Connection();
        };
        // Leaves no entry in the call list, so a lock lookup does not show up in the expected
        // sequences.
        s.isSelfLocked = keptFake([this]() -> QCoro::Task<bool> { co_return locked; });
        s.migrateDatabases = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("migrateDatabases");
            co_return;
        });
        s.logout = keptFake([this]() -> QCoro::Task<> {
            calls << QStringLiteral("logout");
            co_return;
        });
        s.chatController = [this] { return &chat; };
        s.unreadCount = keptFake([this](ChatController*) -> QCoro::Task<int> {
            calls << QStringLiteral("unreadCount");
            co_return unread;
        });
        s.startChat = keptFake([this](ChatController*) -> QCoro::Task<> {
            calls << QStringLiteral("startChat");
            co_return;
        });
        s.setVideoTabVisible = [this](bool v) {
            calls << (v ? QStringLiteral("videoVisible true") : QStringLiteral("videoVisible false"));
        };
        s.navigate = [this](const QString& l) { calls << QStringLiteral("navigate ") + l; };
        s.logToFile = [this](const QString& l) { calls << QStringLiteral("log ") + l; };
        return s;
    }
};

void settle()
{
    // Several passes, because a continuation that runs in one pass may post further events. It
    // does not wait for timers that are not yet due.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(MainShellStateTest, BadgeShowsUpTo99ThenNinetyNinePlus)
{
    EXPECT_EQ(MainShellState::badgeText(0), QString());
    EXPECT_EQ(MainShellState::badgeText(1), QStringLiteral("1"));
    EXPECT_EQ(MainShellState::badgeText(99), QStringLiteral("99"));
    EXPECT_EQ(MainShellState::badgeText(100), QStringLiteral("99+"));
    EXPECT_EQ(MainShellState::badgeText(150), QStringLiteral("99+"));
}

TEST(MainShellStateTest, StartStepsRunOnceInTheirOrder)
{
    ShellFixture f;
    MainShellState shell(f.services());
    std::vector<QString> names;
    for (const auto& step : shell.startSteps())
        names.push_back(step.name);
    EXPECT_EQ(names, (std::vector<QString>{"verifyAccount", "listenPermissions", "listenChat", "refreshUnread",
                                           "migrateDatabases", "startChat"}));

    shell.mounted();
    shell.dependenciesResolved();
    settle();
    // checkUpdate is not one of the start steps. Of the six steps, listenChat leaves no entry,
    // since it only connects to the chat controller, so five entries follow: verifyAccount shows
    // as checkAccount and refreshUnread as unreadCount.
    EXPECT_EQ(f.calls, (QStringList{"checkUpdate", "checkAccount +86138 pw res", "listenPermissionVersion",
                                    "unreadCount", "migrateDatabases", "startChat"}));
    EXPECT_TRUE(shell.initialized());

    // A resize fires the notice again: nothing runs twice.
    f.calls.clear();
    // Called in the opposite order this time, so neither call depends on the other having come
    // first to stay without effect.
    shell.dependenciesResolved();
    shell.mounted();
    settle();
    EXPECT_TRUE(f.calls.isEmpty()) << f.calls.join(QLatin1Char('\n')).toStdString();
}

TEST(MainShellStateTest, TabSelectionTellsTheFeedRecountsOnChatAndRefreshesPermissionsOnChange)
{
    ShellFixture f;
    MainShellState shell(f.services());
    shell.selectTab(2);
    shell.selectTab(0);
    shell.selectTab(0);
    f.unread = 7;
    shell.selectTab(1);
    settle();
    // From the initial tab 0: tab 2 hides the video and refreshes permissions; tab 0 shows it and
    // refreshes; tab 0 again repeats the video call but does not refresh, as the index is
    // unchanged; tab 1 hides it, recounts and refreshes.
    EXPECT_EQ(f.calls,
              (QStringList{"videoVisible false", "refreshSelfPerm 3000", "videoVisible true", "refreshSelfPerm 3000",
                           "videoVisible true", "videoVisible false", "unreadCount", "refreshSelfPerm 3000"}));
    EXPECT_EQ(shell.currentIndex(), 1);
    EXPECT_EQ(shell.unreadCount(), 7);
    EXPECT_EQ(shell.tabs().at(1).toMap().value(QStringLiteral("badge")).toString(), QStringLiteral("7"));
    EXPECT_EQ(shell.tabs().at(0).toMap().value(QStringLiteral("badge")).toString(), QString());
    shell.selectTab(5); // out of range: ignored
    EXPECT_EQ(shell.currentIndex(), 1);
}

TEST(MainShellStateTest, ChatChangesRecountTheUnreadMessages)
{
    ShellFixture f;
    MainShellState shell(f.services());
    // Needed before the signal below: listening to the chat controller is itself a start step. The
    // first count still reads 0.
    shell.dependenciesResolved();
    settle();
    f.unread = 150;
    emit f.chat.changed();
    settle();
    EXPECT_EQ(shell.unreadBadge(), QStringLiteral("99+"));
    EXPECT_EQ(shell.tabs().at(1).toMap().value(QStringLiteral("badge")).toString(), QStringLiteral("99+"));
}

TEST(MainShellStateTest, ALockedAccountIsLoggedOutAndSentToTheLoginPage)
{
    ShellFixture f;
    f.answer = {QStringLiteral("success"), 1};
    MainShellState shell(f.services());
    ASSERT_TRUE(runVoidTask(shell.verifyAccount()));
    EXPECT_EQ(f.calls, (QStringList{"checkAccount +86138 pw res", "logout", "navigate /login?locked=1"}));
}

TEST(MainShellStateTest, AWrongPasswordAnswerLeavesTheMemberInTheShell)
{
    ShellFixture f;
    f.answer = {QStringLiteral("pwd_error"), 0};
    MainShellState shell(f.services());
    ASSERT_TRUE(runVoidTask(shell.verifyAccount()));
    // Only the check itself is recorded: a wrong password leads neither to a log-out nor to a
    // navigation.
    EXPECT_EQ(f.calls, QStringList{"checkAccount +86138 pw res"});
}

TEST(MainShellStateTest, AFailingAccountCheckChangesNothing)
{
    ShellFixture f;
    MainShellServices s = f.services();
    s.checkAccount = [](QString, QString, QString) -> QCoro::Task<AccountCheckAnswer> {
        throw std::runtime_error("offline");
        // Never reached, but the co_return makes this lambda a coroutine, so the exception travels
        // inside the task and surfaces when it is awaited.
        co_return {};
    };
    MainShellState shell(s);
    EXPECT_TRUE(runVoidTask(shell.verifyAccount()));
    // This check records nothing itself, so the empty list means no log-out, no navigation and no
    // log line followed the failure.
    EXPECT_TRUE(f.calls.isEmpty());
}

TEST(MainShellStateTest, APermissionRiseWithALockedRecordLogsOut)
{
    ShellFixture f;
    MainShellState shell(f.services());
    shell.dependenciesResolved();
    settle();
    // Drops the entries of the start steps, so that only the effects of the rise are compared.
    f.calls.clear();
    f.locked = true;
    // Calling an empty std::function would throw, so the test stops here if the shell never
    // registered its callback.
    ASSERT_TRUE(f.permRise);
    f.permRise();
    settle();
    EXPECT_EQ(f.calls, (QStringList{"logout", "navigate /login?locked=1"}));
}

TEST(MainShellStateTest, AShellReleasedDuringTheCheckDoesNotNavigate)
{
    ShellFixture f;
    f.answer = {QStringLiteral("success"), 1};
    MainShellServices s = f.services();
    std::unique_ptr<MainShellState> shell;
    s.logout = keptFake([&shell]() -> QCoro::Task<> {
        shell.reset(); // the shell goes while the log-out runs
        co_return;
    });
    shell = std::make_unique<MainShellState>(s);
    // Only starts the call. The log-out empties the unique_ptr while verifyAccount() is still
    // under way, so the pointer must not be used afterwards.
    MainShellState* raw = shell.get();
    ASSERT_TRUE(runVoidTask(raw->verifyAccount()));
    EXPECT_FALSE(f.calls.contains(QStringLiteral("navigate /login?locked=1")));
    // Proves that the shell really was destroyed during the log-out; without this the missing
    // navigation would say little.
    EXPECT_TRUE(f.calls.contains(QStringLiteral("log [MainShell] dispose")));
}

TEST(MainShellStateTest, ResumeChecksTheAccountAndRefreshesPermissions)
{
    ShellFixture f;
    MainShellState shell(f.services());
    shell.resumed();
    settle();
    // The start steps have not run here, so both entries come from resumed() alone.
    EXPECT_EQ(f.calls, (QStringList{"checkAccount +86138 pw res", "refreshSelfPerm 3000"}));
}

TEST(MainShellStateTest, TheDesktopPaneIsReplacedOnlyForAnotherConversation)
{
    ShellFixture f;
    MainShellState shell(f.services());
    EXPECT_EQ(shell.desktopPaneKey(), QStringLiteral("desktop-chat-pane-empty"));
    int changes = 0;
    QObject::connect(&shell, &MainShellState::desktopChatChanged, [&changes] { ++changes; });
    shell.openDesktopChat(QStringLiteral("alice"), QStringLiteral("Alice"));
    shell.openDesktopChat(QStringLiteral("alice"), QStringLiteral("Alice"));
    // The second call names the conversation already open and sends no signal, so the pane and
    // what it shows are kept.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shell.desktopPaneKey(), QStringLiteral("desktop-chat-pane-alice"));
    EXPECT_EQ(shell.chatList()->storedWidth(), 296);
}
