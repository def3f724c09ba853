/*
 * Checks the order of a log-out: registered stop hooks run while the account is still signed in,
 * then the login data is cleared, and finally the navigation callback receives the location for
 * the reason. Hooks and callback write into one shared list of steps, so the sequence can be
 * compared as a whole.
 */
#include "features/login/account_logout.h"

#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct LogoutTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    QStringList steps;
    AccountLogout logout{[this](const QString& location) { steps << "go " + location; }};

    void SetUp() override
    {
        AppFolders::setApplicationSupport(account.dir.filePath("support"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLoginedData("me", "86", "5550100", "pw", "Me", "a.jpg", 3)));
    }
    // The folder setting is static and would otherwise keep pointing into this test's directory.
    void TearDown() override { AppFolders::setApplicationSupport({}); }
    QString cachedPicture() const { return account.dir.filePath("support/img_cache/0123"); }
    void cachePicture()
    {
        QDir().mkpath(QFileInfo(cachedPicture()).path());
        QFile file(cachedPicture());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
};

TEST_F(LogoutTest, StopsFirstThenClearsThenNavigates)
{
    QObject chat;
    logout.addStopHook(&chat, [this]() -> QCoro::Task<> {
        steps << (AppPrefs::isLogined() ? "stop while signed in" : "stop too late");
        co_return;
    });
    QObject failing;
    // This hook always fails, and the log-out must still complete. The co_return after the throw
    // is never reached but makes the lambda a coroutine, so the exception travels in the task and
    // is not thrown by the call itself.
    logout.addStopHook(&failing, []() -> QCoro::Task<> {
        throw std::runtime_error("chat already gone");
        co_return;
    });

    for (LogoutReason reason : {LogoutReason::Locked, LogoutReason::Member, LogoutReason::OtherLogin}) {
        steps.clear();
        // Each round needs a fresh picture and login, because the previous log-out cleared the
        // login and the Member reason also deletes the picture.
        cachePicture();
        ASSERT_TRUE(runVoidTask(AppPrefs::setLoginedData("me", "86", "5550100", "pw", "Me", "a.jpg", 3)));
        ASSERT_TRUE(runVoidTask(logout.logout(reason)));
        EXPECT_EQ(steps, QStringList({"stop while signed in", "go " + AccountLogout::locationOf(reason)}));
        EXPECT_FALSE(AppPrefs::isLogined());
        EXPECT_EQ(AppPrefs::username(), "");
        EXPECT_FALSE(AppPrefs::password());
        // The mobile number survives the log-out, unlike the user name and password.
        EXPECT_EQ(AppPrefs::mobile(), "5550100");
        // Only the member's own log-out forgets the media.
        EXPECT_EQ(QFile::exists(cachedPicture()), reason != LogoutReason::Member);
    }
    EXPECT_EQ(AccountLogout::locationOf(LogoutReason::Member), "/login");
    EXPECT_EQ(AccountLogout::locationOf(LogoutReason::Locked), "/login?locked=1");
    EXPECT_EQ(AccountLogout::locationOf(LogoutReason::OtherLogin), "/login?otherLogin=1");
}

TEST_F(LogoutTest, AHookEndsWithItsContext)
{
    int stops = 0;
    {
        // The inner scope destroys the context object after the first log-out. Its hook must go
        // with it, so the second log-out leaves the count at 1.
        QObject chat;
        logout.addStopHook(&chat, [&stops]() -> QCoro::Task<> {
            ++stops;
            co_return;
        });
        runVoidTask(logout.logout());
    }
    QSignalSpy done(&logout, &AccountLogout::loggedOut);
    runVoidTask(logout.logout());
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toString(), "/login");
}

} // namespace
