/*
 * Drives the state behind the update dialog from the offer, through the download, to a started
 * installer or back to the offer. A fake platform records checks, starts and cancelled
 * notifications, a local server plays the download host, and a fake clock replaces real waiting.
 * The download tests script the server first, build a state through the fixture, call upgrade()
 * and then run the event loop until the state or the platform shows a result. That order matters,
 * because upgrade() begins its work before it returns.
 */
#include "fake_installer_platform.h"

#include "core/config/app_config.h"
#include "features/update/update_dialog_state.h"
#include "features/update/update_installer.h"
#include "core/l10n/language_scope.h"
#include "core/network/console_capture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An installer of exactly this size is still refused as too small, so the bodies below add 10
// bytes to pass the size rule.
constexpr qint64 kFiveMiB = 5 * 1024 * 1024;

// The state gets a raw pointer to the platform. Tests keep their states in local variables, which
// are destroyed before the fixture's members, so the pointer stays valid for the state's whole
// life.
class UpdateDialogStateTest : public ::testing::Test {
protected:
    FakeClock clock;
    StandinServer server;
    QTemporaryDir temp;
    FakeInstallerPlatform platform;

    // The dialog's texts follow the LANGUAGE preference.
    std::unique_ptr<UpdateDialogState> makeState(UpdateInfo info, bool english = false, bool china = true)
    {
        language.set(english ? QStringLiteral("en") : QStringLiteral("zh"));
        return std::make_unique<UpdateDialogState>(std::move(info),
                                                   UpdateDialogState::Setup{china, &platform, temp.path()});
    }
    LanguageScope language;

    // An offer whose installer lies beside the package in the China folder of the stand-in.
    UpdateInfo offer() const
    {
        // No Windows address is set, so the installer's address is derived from the package's:
        // "/cn/app.apk?x=1" loses its query and file name and becomes "/cn/Marlowfen.exe". Outside
        // China the common English address leads to "/en/Marlowfen.exe" in the same way.
        UpdateInfo info;
        info.version_win = QStringLiteral("1.0.5");
        info.cn_url_apk = server.filesUrl(QStringLiteral("/cn/app.apk?x=1"));
        info.en_url = server.filesUrl(QStringLiteral("/en/app.apk"));
        return info;
    }
};

TEST_F(UpdateDialogStateTest, TextsFollowTheMembersLanguage)
{
    UpdateInfo info;
    auto zh = makeState(info, false);
    EXPECT_EQ(zh->title(), QStringLiteral("版本升级"));
    EXPECT_EQ(zh->description(), QStringLiteral("发现新版本，请及时升级！"));
    EXPECT_EQ(zh->downloadingText(), QStringLiteral("正在下载，请稍候..."));
    EXPECT_EQ(zh->cancelText(), QStringLiteral("取消"));
    EXPECT_EQ(zh->upgradeText(), QStringLiteral("升级"));
    // This switches the one language scope that all states of the test share, so the Chinese texts
    // are checked before it.
    auto en = makeState(info, true);
    EXPECT_EQ(en->title(), QStringLiteral("Version Upgrade"));
    EXPECT_EQ(en->description(), QStringLiteral("New version discovered, please upgrade in a timely manner!"));
    EXPECT_EQ(en->downloadingText(), QStringLiteral("Downloading, please wait..."));
    EXPECT_EQ(en->cancelText(), QStringLiteral("Cancel"));
    EXPECT_EQ(en->upgradeText(), QStringLiteral("Upgrade"));

    // Texts from the manifest replace the built-in sentence. The Chinese one comes from a Windows
    // tag and the English one from a common tag, so both levels are exercised.
    info.cn_descr_win = QStringLiteral("修复若干问题");
    info.en_descr = QStringLiteral("Bug fixes");
    EXPECT_EQ(makeState(info, false)->description(), QStringLiteral("修复若干问题"));
    EXPECT_EQ(makeState(info, true)->description(), QStringLiteral("Bug fixes"));
}

TEST_F(UpdateDialogStateTest, UpgradeFetchesMarlowfenExeBesideTheChinaPackageAndStartsIt)
{
    server.on(QStringLiteral("/cn/Marlowfen.exe"),
              sequence({StandinReply::bytes(QByteArray(kFiveMiB + 10, 'x'), "application/octet-stream")}));
    auto state = makeState(offer());
    QList<double> progress;
    QObject::connect(state.get(), &UpdateDialogState::progressChanged, [&] { progress << state->progress(); });

    state->upgrade();
    // The flag is already set when upgrade() returns, before the event loop has run.
    EXPECT_TRUE(state->downloading());
    // The exit code is set only after a successful start, which makes it a fit sign that the whole
    // chain is through.
    waitUntil([&] { return platform.exitCode.has_value(); });

    EXPECT_EQ(platform.exitCode, 0);
    EXPECT_EQ(platform.startedArguments, UpdateInstaller::installerArguments());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.lastRequest().port, AppConfig::filesPort()); // the files port, not the package's
    EXPECT_EQ(server.lastRequest().target, QStringLiteral("/cn/Marlowfen.exe"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_EQ(state->progressText(), QStringLiteral("100%"));
    EXPECT_EQ(platform.cancelledNotifications, 0);
}

TEST_F(UpdateDialogStateTest, AFailedDownloadReturnsToTheOfferWithASnackBarAndMayBeRetried)
{
    server.on(QStringLiteral("/en/Marlowfen.exe"),
              sequence({StandinReply::bytes(QByteArray(kFiveMiB + 10, 'x'), "application/octet-stream")}));
    // The download itself succeeds here; the refusal comes from the signature check afterwards.
    platform.signatureValid = false;
    auto state = makeState(offer(), true, false);

    state->upgrade();
    // This wait relies on upgrade() having set the flag at once; otherwise it would end before the
    // download began.
    waitUntil([&] { return !state->downloading(); });

    EXPECT_FALSE(state->downloading());
    EXPECT_EQ(state->progress(), 0.0);
    EXPECT_EQ(state->snackBarText(), QStringLiteral("Download failed, please try again"));
    EXPECT_EQ(platform.cancelledNotifications, 1);
    EXPECT_FALSE(platform.startedAnything());
    clock.advance(UpdateDialogState::kSnackBarMs);
    EXPECT_EQ(state->snackBarText(), QString());

    platform.signatureValid = true;
    state->upgrade();
    waitUntil([&] { return platform.exitCode.has_value(); });
    // One request for each upgrade(): a refused signature is not followed by a second attempt
    // within the same upgrade. The single scripted reply serves both.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(UpdateDialogStateTest, WithoutAnInstallerUrlTheFailurePathComesAtOnce)
{
    auto state = makeState(UpdateInfo{}, false);
    QSignalSpy downloading(state.get(), &UpdateDialogState::downloadingChanged);

    // An empty offer yields no address, so the failure is complete when the call returns. No event
    // loop runs before the checks, and the downloading flag never flips.
    state->upgrade();

    EXPECT_EQ(downloading.count(), 0);
    EXPECT_EQ(state->snackBarText(), QStringLiteral("下载失败，请重试"));
    EXPECT_EQ(platform.cancelledNotifications, 1);
}

TEST_F(UpdateDialogStateTest, UpgradeIsIgnoredWhileDownloadingAndCancelDownloadsNothing)
{
    const ConsoleCapture console;
    // Each attempt ends in one of these lines: a transport failure, or a file too small to be the installer.
    const auto endedAttempts = [&] {
        // Attempts are counted from the console because a resend by the transport raises the
        // server's request count without being a new attempt.
        return console.all().filter(
            QRegularExpression(QStringLiteral("^\\[Update\\] win (download attempt|setup size=)")));
    };
    server.on(QStringLiteral("/cn/Marlowfen.exe"), sequence({StandinReply::headersThenStall(kFiveMiB + 10)}));
    auto state = makeState(offer());
    state->upgrade();
    state->upgrade();
    ASSERT_TRUE(server.waitForRequests(1));
    // Gives a wrongly accepted second upgrade() the chance to send its request before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1);
    // Each close ends what is under way: an attempt, or a resend of a request the transport had no answer to yet
    // (Qt's own, no new attempt).
    for (int round = 0; round < 10 && state->downloading(); ++round) {
        // Taken before the close, so that the wait below can tell a new request from those already
        // seen. The limit of 10 rounds keeps a download that never ends from looping forever.
        const qsizetype seen = server.requests().size();
        server.closeConnections();
        waitUntil([&] { return !state->downloading() || server.requests().size() > seen; });
    }
    ASSERT_FALSE(state->downloading());
    EXPECT_EQ(endedAttempts().size(), 2) << endedAttempts().join('\n').toStdString(); // the one upgrade's two

    const qsizetype requests = server.requests().size();
    auto other = makeState(offer());
    QSignalSpy closed(other.get(), &UpdateDialogState::closeRequested);
    other->cancel();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(other->isShown());
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(UpdateDialogStateTest, ADialogThatGoesAwayDuringTheDownloadStartsNothing)
{
    server.on(QStringLiteral("/cn/Marlowfen.exe"), sequence({StandinReply::headersThenStall(kFiveMiB + 10)}));
    auto state = makeState(offer());
    state->upgrade();
    ASSERT_TRUE(server.waitForRequests(1));
    // The state goes away while its request is still open; the download carries on without it.
    state.reset();
    // The good reply must be in place before the connections are closed, or the second attempt
    // could meet the stalling reply again.
    server.on(QStringLiteral("/cn/Marlowfen.exe"),
              sequence({StandinReply::bytes(QByteArray(kFiveMiB + 10, 'x'), "application/octet-stream")}));
    server.closeConnections();

    // The file is still fetched and checked. What the missing dialog prevents is the start, and it
    // does not count as a failure, so no notification is cancelled.
    waitUntil([&] { return platform.checkedPaths.size() == 1; });
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.checkedPaths.size(), 1);
    EXPECT_FALSE(platform.startedAnything());
    EXPECT_EQ(platform.cancelledNotifications, 0);
}

} // namespace
