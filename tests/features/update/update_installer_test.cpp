/*
 * Runs the download, check and start of the installer against a scripted server and a fake
 * platform, and checks both the outcome and the files left on disk. Two kinds of failure are kept
 * apart: a bad transfer (error status, cut short, stalled or too small) is tried a second time and
 * never reaches the signature check, while a complete file that fails the check is deleted without
 * another request. Tests set the server's replies and the platform's switches before they run the
 * task, since both are consulted during it.
 */
#include "fake_installer_platform.h"

#include "features/update/update_installer.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The size must be strictly greater than this: 5242880 bytes are refused and 5242881 are accepted.
constexpr qint64 kFiveMiB = 5 * 1024 * 1024;
const QString kPath = QStringLiteral("/app/v2/Marlowfen.exe");

QByteArray installerBytes(qint64 size)
{
    // The bytes run 0, 31, 62 and so on and repeat only every 251 positions. That period does not
    // divide usual block sizes (4096 leaves a remainder of 80), so a lost or shifted block changes
    // the content and the comparison notices it.
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 31 % 251);
    return bytes;
}

StandinReply installer(const QByteArray& body) { return StandinReply::bytes(body, "application/octet-stream"); }

QStringList filesUnder(const QString& root)
{
    QStringList files;
    // Hidden files and subfolders are included, so a leftover inside the installer's own folder is
    // found. Empty folders are not reported.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

class UpdateInstallerTest : public ::testing::Test {
protected:
    FakeClock clock;
    StandinServer server;
    QTemporaryDir temp;
    FakeInstallerPlatform platform;
    bool shown = true;
    QList<double> fractions;

    QString url() const { return server.filesUrl(kPath); }

    // The hooks capture the fixture and read "shown" when they are called, so a test sets it
    // before running. A total of zero or less gives the fraction 0 instead of a division by zero.
    UpdateInstaller::Hooks hooks()
    {
        return {[this] { return shown; },
                [this](qint64 received, qint64 total) { fractions << (total > 0 ? double(received) / total : 0.0); }};
    }

    QCoro::Task<UpdateInstaller::Outcome> install(QString u)
    {
        return UpdateInstaller::downloadAndInstall(u, platform, hooks(), temp.path());
    }

    UpdateInstaller::Outcome run() { return runTask(install(url())).value(); }
};

TEST_F(UpdateInstallerTest, AcceptsASignedInstallerAboveFiveMiBStartsItSilentlyAndExitsWithZero)
{
    const QByteArray body = installerBytes(kFiveMiB + 1);
    server.on(kPath, sequence({installer(body)}));

    EXPECT_EQ(run(), UpdateInstaller::Outcome::Started);

    // A good first download is not repeated.
    EXPECT_EQ(server.requestsTo(kPath).size(), 1);
    ASSERT_EQ(platform.checkedPaths.size(), 1);
    EXPECT_EQ(platform.checkedContent, body);
    // Started from the very path that was checked, inside a folder of its own that only this user may enter.
    EXPECT_EQ(platform.startedProgram, platform.checkedPaths.first());
    EXPECT_EQ(platform.startedArguments,
              (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/LAUNCHAFTER=1"}));
    EXPECT_EQ(platform.exitCode, 0);
    const QFileInfo started(platform.startedProgram);
    EXPECT_TRUE(started.exists());
    EXPECT_TRUE(started.fileName().startsWith(QStringLiteral("Marlowfen_Setup-")));
    EXPECT_TRUE(started.fileName().endsWith(QStringLiteral(".exe")));
    // Cutting the last path component leaves the parent, so the installer's folder must lie
    // directly in the given one. Both sides are made canonical because a temporary folder may be
    // reached through a symbolic link.
    EXPECT_EQ(QFileInfo(started.path()).canonicalFilePath().section('/', 0, -2), QDir(temp.path()).canonicalPath());
    const QFile::Permissions folder = QFileInfo(started.path()).permissions();
    EXPECT_FALSE(folder & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther));
    EXPECT_FALSE(QFileInfo(started.filePath()).permissions() & (QFile::WriteGroup | QFile::WriteOther));
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
}

// The trailing underscore is needed because "signed" is a keyword. The two expected counts tell
// where a file was refused: 2 requests and 0 checks mean the transfer rules, 1 and 1 mean the
// platform's check.
struct RefusedCase {
    const char* name;
    qint64 size;
    bool signed_;
    bool checkFails;
    bool otherPublisher;
    int expectedRequests;
    int expectedChecks;
};

class RefusedInstaller : public UpdateInstallerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInstaller, StartsNothingAndLeavesNoFileBehind)
{
    const RefusedCase& c = GetParam();
    server.on(kPath, sequence({installer(installerBytes(c.size))}));
    platform.signatureValid = c.signed_;
    platform.checkFails = c.checkFails;
    // The signature stays valid and only the signer changes, to a text of 64 characters, so the
    // refusal can come from nothing but the publisher.
    if (c.otherPublisher)
        platform.signer = QStringLiteral("cd").repeated(32);

    EXPECT_EQ(run(), UpdateInstaller::Outcome::Failed);

    EXPECT_EQ(server.requestsTo(kPath).size(), c.expectedRequests);
    EXPECT_EQ(platform.checkedPaths.size(), c.expectedChecks);
    EXPECT_FALSE(platform.startedAnything());
    EXPECT_EQ(filesUnder(temp.path()), QStringList());
    // Also catches an empty folder left behind, which the file listing above would miss.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A file of exactly 5 MiB is fetched twice and never checked; one byte more and it is fetched once
// and checked once. The names use underscores because GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedInstaller,
                         ::testing::Values(RefusedCase{"exactly_five_mib_twice", kFiveMiB, true, false, false, 2, 0},
                                           RefusedCase{"small_file_twice", 1000, true, false, false, 2, 0},
                                           RefusedCase{"empty_body_twice", 0, true, false, false, 2, 0},
                                           RefusedCase{"unsigned_is_deleted", kFiveMiB + 1, false, false, false, 1, 1},
                                           RefusedCase{"another_publisher_is_deleted", kFiveMiB + 1, true, false, true,
                                                       1, 1},
                                           RefusedCase{"trust_check_fails", kFiveMiB + 1, true, true, false, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateInstallerTest, ADownloadCutShortIsDiscardedAndTheSecondAttemptIsInstalled)
{
    const QByteArray body = installerBytes(kFiveMiB + 4096);
    // The part that arrives is 5 MiB and 100 bytes, above the size limit. The limit alone would
    // let it through, so it has to be the incomplete transfer that rejects it.
    server.on(kPath, sequence({StandinReply::truncated(body, kFiveMiB + 100), installer(body)}));

    EXPECT_EQ(run(), UpdateInstaller::Outcome::Started);

    EXPECT_EQ(server.requestsTo(kPath).size(), 2);
    EXPECT_EQ(platform.checkedContent, body);
    // Only the started installer is left.
    EXPECT_EQ(filesUnder(temp.path()), QStringList{platform.startedProgram});
}

TEST_F(UpdateInstallerTest, TwoDownloadsCutShortStartNothing)
{
    const QByteArray body = installerBytes(kFiveMiB + 4096);
    // The single reply is used for both attempts, so the second is cut short as well.
    server.on(kPath, sequence({StandinReply::truncated(body, kFiveMiB + 100)}));

    EXPECT_EQ(run(), UpdateInstaller::Outcome::Failed);

    EXPECT_EQ(server.requestsTo(kPath).size(), 2);
    EXPECT_TRUE(platform.checkedPaths.isEmpty());
    EXPECT_FALSE(platform.startedAnything());
    EXPECT_EQ(filesUnder(temp.path()), QStringList());
}

TEST_F(UpdateInstallerTest, AStalledFirstAttemptTimesOutAfterTwoMinutesWithoutDataAndTheSecondSucceeds)
{
    const QByteArray body = installerBytes(kFiveMiB + 1);
    server.on(kPath, sequence({StandinReply::headersThenStall(body.size()), installer(body)}));

    bool done = false;
    auto outcome = UpdateInstaller::Outcome::Failed;
    const quint64 before = clock.timersScheduled();
    // The task is started without waiting, because the clock must be moved while it is pending.
    // The lambda takes everything as parameters and captures nothing: parameters live in the
    // coroutine's frame, whereas captures would vanish with the temporary lambda at the end of
    // this statement.
    [](QCoro::Task<UpdateInstaller::Outcome> task, UpdateInstaller::Outcome* out, bool* finished) -> QCoro::Task<> {
        *out = co_await std::move(task);
        *finished = true;
    }(install(url()), &outcome, &done);
    ASSERT_TRUE(server.waitForRequests(1));
    // The limits move from connect to receive once the app has heard the request went out (its watchdog re-arms).
    ASSERT_TRUE(waitUntil([&] { return clock.timersScheduled() >= before + 2; }));

    clock.advance(UpdateInstaller::kConnectTimeoutMs + 1000); // the connect limit no longer applies once sent
    // Together with the step above this adds up to the receive limit minus 1000 ms, so the first
    // attempt must still be waiting. The last 1000 ms reach the limit exactly and bring on the
    // second attempt.
    clock.advance(UpdateInstaller::kReceiveTimeoutMs - UpdateInstaller::kConnectTimeoutMs - 2000);
    EXPECT_EQ(server.requests().size(), 1);
    clock.advance(1000);

    waitUntil([&] { return done; }, 10000);
    ASSERT_TRUE(done);
    EXPECT_EQ(outcome, UpdateInstaller::Outcome::Started);
    EXPECT_EQ(server.requestsTo(kPath).size(), 2);
    EXPECT_EQ(platform.checkedContent, body);
}

TEST_F(UpdateInstallerTest, AnErrorStatusCountsAsAFailedAttempt)
{
    // The error page is as large as an acceptable installer, so only the status can make the
    // attempt fail.
    server.on(kPath, sequence({StandinReply::withStatus(404, installerBytes(kFiveMiB + 1))}));

    EXPECT_EQ(run(), UpdateInstaller::Outcome::Failed);

    EXPECT_EQ(server.requestsTo(kPath).size(), 2);
    EXPECT_TRUE(platform.checkedPaths.isEmpty());
    EXPECT_FALSE(platform.startedAnything());
}

TEST_F(UpdateInstallerTest, AnAcceptedInstallerIsNotStartedWhenTheDialogIsGone)
{
    server.on(kPath, sequence({installer(installerBytes(kFiveMiB + 1))}));
    // False from the beginning, yet the file is still downloaded and checked. The hook decides
    // only whether it is started, and a file that is not started is removed.
    shown = false;

    EXPECT_EQ(run(), UpdateInstaller::Outcome::DialogGone);

    EXPECT_EQ(platform.checkedPaths.size(), 1);
    EXPECT_FALSE(platform.startedAnything());
    EXPECT_EQ(filesUnder(temp.path()), QStringList());
}

TEST_F(UpdateInstallerTest, AnInstallerThatCannotBeStartedKeepsTheProgramRunning)
{
    server.on(kPath, sequence({installer(installerBytes(kFiveMiB + 1))}));
    platform.startFails = true;

    EXPECT_EQ(run(), UpdateInstaller::Outcome::Failed);
    // Without an exit code the program has not been told to quit, so the user is not left with
    // neither the old program nor a running installer.
    EXPECT_FALSE(platform.exitCode.has_value());
}

TEST_F(UpdateInstallerTest, NoUrlOrNoTemporaryFolderStartsNothing)
{
    // A good installer is on offer, so the absence of requests shows that both calls give up
    // before using the network.
    server.on(kPath, sequence({installer(installerBytes(kFiveMiB + 1))}));

    EXPECT_EQ(runTask(install(QString())).value(), UpdateInstaller::Outcome::Failed);
    // This folder was never created, and the installer does not create it but fails.
    EXPECT_EQ(runTask(UpdateInstaller::downloadAndInstall(url(), platform, hooks(), temp.filePath("missing"))).value(),
              UpdateInstaller::Outcome::Failed);

    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(platform.startedAnything());
}

} // namespace
