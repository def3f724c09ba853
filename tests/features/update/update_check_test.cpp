#include "fake_installer_platform.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/platform/plugin_registry.h"
#include "core/storage/app_prefs.h"
#include "features/update/update_check.h"
#include "features/update/update_service.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/qml_harness.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kChinaManifest = QStringLiteral("/download/version_brisloe.xml");

// The Android version is fixed at 2.0.1, higher than the Windows versions most tests use, so
// reading the wrong tag would show in the result and the log.
QByteArray manifest(const QByteArray& winVersion, const QByteArray& open, const QByteArray& gray)
{
    return "<?xml version=\"1.0\"?>\n<update>\n  <version_apk>2.0.1</version_apk>\n  <version_win>" + winVersion +
           "</version_win>\n  <open_updata_win>" + open + "</open_updata_win>\n  <user_updata_win>" + gray +
           "</user_updata_win>\n  <en_descr_win>Fixes</en_descr_win>\n</update>\n";
}

// The preference store stays on the last test's folder, and later tests of the program (a language change) still
// save there: each test's folder lies inside one of the whole program, which goes when the program ends.
QString programFolder()
{
    // Static, so it is made at the first call and removed at the end of the program, after the
    // fixtures inside it.
    static QTemporaryDir folder;
    return folder.path();
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // QTemporaryDir replaces the XXXXXX with characters of its own, which gives each test a
    // separate folder.
    QTemporaryDir dir{programFolder() + QStringLiteral("/check-XXXXXX")};
    FakeClock clock;
    FakePlugins plugins;
    StandinServer server;
    std::shared_ptr<FakeInstallerPlatform> platform = std::make_shared<FakeInstallerPlatform>();

    void SetUp() override
    {
        qputenv("MARLOWFEN_CHINA_HOST", server.host().toUtf8());
        qputenv("MARLOWFEN_DOWNLOAD_HOST", server.host().toUtf8());
        PluginRegistry::set<InstallerPlatform>(platform);
        // The folder has to be set before init(), so that the preferences open there; login() then
        // writes into it.
        AppPrefs::setStoreFolder(dir.path());
        setLogDir(dir.path() + "/log");
        ASSERT_TRUE(runVoidTask(AppPrefs::init()));
        login("ann");
    }
    void TearDown() override
    {
        runVoidTask(AppPrefs::flush()); // before the folder goes
        setLogDir({});
        PluginRegistry::remove<InstallerPlatform>();
        qunsetenv("MARLOWFEN_CHINA_HOST");
        qunsetenv("MARLOWFEN_DOWNLOAD_HOST");
    }

    void login(const QString& user)
    {
        ASSERT_TRUE(runVoidTask(AppPrefs::setLoginedData(user, "+86", "13800000000", "pw", user, "", 1)));
    }
    // One reply is enough for repeated requests: the last test checks twice after a single call
    // and gets the manifest both times.
    void serve(const QString& path, StandinReply reply) { server.on(path, sequence({std::move(reply)})); }
    std::optional<UpdateInfo> check() { return runTask(UpdateService::check()).value(); }
    QStringList logLines() const
    {
        // Lines may still be waiting to be written, so they are flushed before the file is read. A
        // missing file counts as an empty log.
        flushLog();
        QFile f(dir.path() + "/log/app.log");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        // Cuts each line at its first space: "STAMP [Update] xml status=200 len=0" becomes
        // "[Update] xml status=200 len=0".
        for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts))
            lines << line.section(' ', 1); // without the time stamp
        return lines;
    }
};

TEST_F(UpdateCheckTest, AMemberOnTheGrayListIsOfferedTheNewerBuildFromTheChinaHost)
{
    // The build is not open to all, so the offer rests on the list alone. The blanks around ann
    // must not matter in the comparison, though the log shows the list as it came.
    const QByteArray xml = manifest("1.0.5", "false", "zed, ann ,bob");
    serve(kChinaManifest, StandinReply::text(xml));

    const std::optional<UpdateInfo> info = check();

    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->en_descr_win, QStringLiteral("Fixes"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.lastRequest().port, AppConfig::filesPort());
    EXPECT_EQ(logLines(),
              (QStringList{QStringLiteral("[Update] xml status=200 len=%1").arg(xml.size()),
                           "[Update] platform=win server=1.0.5 local=1.0.4 open=false gray=zed, ann ,bob me=ann"}));
}

TEST_F(UpdateCheckTest, OverseasMembersReadTheManifestFromTheRootOfTheDownloadHost)
{
    // A stored server host other than the China host makes the check use the download host, where
    // the manifest lies without the /download folder.
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost("overseas.example")));
    // 1.1 against 1.0.4 is decided at the second number, 1 over 0; the missing third one does no
    // harm.
    serve("/version_brisloe.xml", StandinReply::text(manifest("1.1", "true", "")));

    EXPECT_TRUE(check().has_value());
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/version_brisloe.xml"));
}

TEST_F(UpdateCheckTest, DecisionsThatOfferNothing)
{
    // The last log line tells the reasons apart, since the answer is empty in all the cases.
    struct Case {
        const char* why;
        QByteArray body;
        const char* installed;
        const char* user;
        const char* lastLogLine;
    };
    // Versions compare by number, so 1.0.04 equals 1.0.4. The open flag must be exactly "true":
    // "TRUE" counts as closed, and ann is not on that list. The last three cases end at the
    // platform line, with no skip line after it.
    const Case cases[] = {
        {"same version written differently", manifest("1.0.4", "true", ""), "1.0.04", "ann",
         "[Update] skip: server not newer (server=1.0.4 local=1.0.4)"},
        {"older server", manifest("1.0.3", "true", ""), "1.0.4", "ann",
         "[Update] skip: server not newer (server=1.0.3 local=1.0.4)"},
        {"no Windows version", "<update><version_apk>2.0</version_apk><version_ios>3.1</version_ios></update>", "1.0.4",
         "ann", "[Update] skip: platform version tag empty (apk=2.0 ios=3.1 win=)"},
        {"an HTML page", "<html><body>Welcome to nginx!</body></html>", "1.0.4", "ann",
         "[Update] skip: platform version tag empty (apk= ios= win=)"},
        {"open flag in capitals and not listed", manifest("1.0.5", "TRUE", "zed"), "1.0.4", "ann",
         "[Update] platform=win server=1.0.5 local=1.0.4 open=TRUE gray=zed me=ann"},
        {"nobody logged in", manifest("1.0.5", "", "ann"), "1.0.4", "",
         "[Update] platform=win server=1.0.5 local=1.0.4 open= gray=ann me="},
        {"installed version unreadable", manifest("1.0.5", "true", ""), "", "ann",
         "[Update] platform=win server=1.0.5 local= open=true gray= me=ann"},
    };
    for (const Case& c : cases) {
        // Flushed before the file is removed, or lines of the case before could still be written
        // into the new log.
        flushLog();
        QFile::remove(dir.path() + "/log/app.log");
        serve(kChinaManifest, StandinReply::text(c.body));
        platform->version = QString::fromLatin1(c.installed);
        // An empty name means nobody is logged in, which takes a logout, as the case before has
        // logged ann in.
        if (*c.user)
            login(c.user);
        else
            ASSERT_TRUE(runVoidTask(AppPrefs::logout()));

        EXPECT_FALSE(check().has_value()) << c.why;
        // With an empty log this asks for index -1, for which value() gives an empty string, so
        // the check fails with its reason instead of crashing.
        EXPECT_EQ(logLines().value(logLines().size() - 1), QString::fromLatin1(c.lastLogLine)) << c.why;
    }
}

TEST_F(UpdateCheckTest, AnEmptyManifestOffersNothing)
{
    serve(kChinaManifest, StandinReply::text(""));
    EXPECT_FALSE(check().has_value());
    // The check ends after the download line; with nothing to read there is no platform line.
    EXPECT_EQ(logLines(), QStringList{"[Update] xml status=200 len=0"});
}

TEST_F(UpdateCheckTest, A404IsOneFetchFailLine)
{
    // The body would be an offer, 9.9 and open to all, so the empty answer shows that the status
    // alone turns it down.
    serve(kChinaManifest, StandinReply::withStatus(404, manifest("9.9", "true", "")));

    EXPECT_FALSE(check().has_value());

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("[Update] fetch fail: ")) << lines.first().toStdString();
}

TEST_F(UpdateCheckTest, AManifestThatNeverArrivesGivesUpAfterFifteenSeconds)
{
    serve(kChinaManifest, StandinReply::stall());
    bool done = false;
    // Starts out filled, so an empty answer at the end must have been written by the task.
    std::optional<UpdateInfo> answer = UpdateInfo{};
    const quint64 before = clock.timersScheduled();
    // The lambda is a temporary and gone after this statement, while the coroutine goes on.
    // Everything it needs is therefore passed as a parameter, which the coroutine keeps, and not
    // captured.
    [](QCoro::Task<std::optional<UpdateInfo>> task, std::optional<UpdateInfo>* out, bool* finished) -> QCoro::Task<> {
        *out = co_await std::move(task);
        *finished = true;
    }(UpdateService::check(), &answer, &done);
    ASSERT_TRUE(server.waitForRequests(1));
    // The receive limit starts once the app has heard that the request went out (it re-arms its watchdog then);
    // under load that news can arrive after the server already holds the request.
    ASSERT_TRUE(waitUntil([&] { return clock.timersScheduled() >= before + 2; }));

    // One millisecond short of the limit, 14999 of 15000, the check must still be waiting; the
    // events are run so that an early end would show.
    clock.advance(UpdateService::kManifestReceiveTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    clock.advance(1);
    // The fake clock has reached the limit, but the failure still has to travel through the event
    // loop in real time.
    waitUntil([&] { return done; }, 5000);

    ASSERT_TRUE(done);
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(logLines(), QStringList{"[Update] fetch fail: receiveTimeout: nothing for 15000 ms"});
}

TEST_F(UpdateCheckTest, TheShellsMountOpensTheDialogOverTheShellOnlyWhileItIsThere)
{
    serve(kChinaManifest, StandinReply::text(manifest("1.0.5", "true", "")));
    QmlHarness harness;
    // The shell starts the check itself on completion, as QML calls it, and not through
    // UpdateService directly.
    QQuickItem* shell = harness.loadQml(R"(
import QtQuick
import Marlowfen
Rectangle {
    id: shell
    objectName: "shell"
    color: "#F3F3F3"
    Component.onCompleted: UpdateCheck.runOnMount(shell)
})");
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(waitUntil([&] { return harness.find("updateDialog") != nullptr; }));
    QPointer<QQuickItem> dialog = harness.find("updateDialog");
    EXPECT_EQ(dialog->parentItem(), shell);
    EXPECT_EQ(harness.find("updateDialogDescription")->property("text").toString(),
              QStringLiteral("发现新版本，请及时升级！"));

    // A shell that is gone before the answer gets nothing, and nothing fails.
    auto* gone = new QQuickItem;
    // The request is under way when its item is deleted, so the answer comes back to a shell that
    // no longer exists.
    UpdateService::checkOnMount(gone);
    delete gone;
    // The second platform line shows that the check ran to its decision after the item had gone;
    // then settle() gives a wrong second dialog time to appear.
    waitUntil([&] { return logLines().filter("platform=win").size() == 2; });
    harness.settle();
    EXPECT_EQ(logLines().filter("platform=win").size(), 2);
    EXPECT_EQ(shell->findChildren<QQuickItem*>("updateDialog").size(), 1);
}

} // namespace
