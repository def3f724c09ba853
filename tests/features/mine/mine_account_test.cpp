#include "features/mine/mine_api.h"
#include "features/mine/mine_page_state.h"

#include "core/network/api_exception.h"
#include "core/network/media_cache_cleanup.h"
#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "core/utils/tv_json.h"
#include "features/login/account_logout.h"
#include "features/login/login_api.h"

#include "support/account_fixture.h"
#include "support/env_scope.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

namespace {

// The member "alice" signed in on the stand-in server, with the real account services behind the page and the
// chat's stop hook replaced by a recorder.
struct MineAccountTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer server;
    QObject chat;
    QStringList steps;
    // Navigation is only recorded here. The entry lands in the same list as the chat hook's, so
    // one comparison checks both the events and their order.
    AccountLogout logout{[this](const QString& location) { steps << "go " + location; }};

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        AppFolders::setApplicationSupport(account.dir.filePath("support"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        // Later tests rely on these values: "old pw" is what the page accepts as the old password,
        // and zone 86 with mobile 5550100 must survive a log out.
        ASSERT_TRUE(runVoidTask(AppPrefs::setLoginedData("alice", "86", "5550100", "old pw", "Al", "a.jpg", 3)));
        // The hook looks at the preferences at the moment it runs. If the account were cleared
        // before the hooks, the recorded step would read "chat stopped too late" and the
        // comparisons below would fail.
        logout.addStopHook(&chat, [this]() -> QCoro::Task<> {
            steps << (AppPrefs::isLogined() && AppPrefs::password() ? "chat stopped while signed in"
                                                                    : "chat stopped too late");
            co_return;
        });
    }
    // The folder setting is static and outlives the fixture, so it is reset before the temporary
    // directory goes away.
    void TearDown() override { AppFolders::setApplicationSupport({}); }
    void answer(const StandinReply& reply)
    {
        // The reply is captured by value because the handler stays registered after this call has
        // returned.
        server.onServlet("user", [reply](const StandinRequest&) { return reply; });
    }
    // The app's services, leaving the account through this test's way out.
    MineServices services()
    {
        MineServices s = MineServices::forApp();
        s.logout = [this] { return logout.logout(LogoutReason::Member); };
        s.switchServer = [this](QString host) { return logout.switchServer(std::move(host)); };
        return s;
    }
    // The keys left in the preference file.
    std::set<QString> storedKeys()
    {
        // The file is read directly, past the preference class, so pending writes have to reach
        // the disk first. A file that cannot be opened gives an empty set.
        runVoidTask(AppPrefs::flush());
        QFile file(AppPrefs::storeFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        std::set<QString> keys;
        for (const QString& key : QJsonDocument::fromJson(file.readAll()).object().keys())
            keys.insert(key);
        return keys;
    }
};

TEST_F(MineAccountTest, ChangePasswordAnswers)
{
    struct Case {
        const char* name;
        StandinReply reply;
        std::optional<bool> changed; // none: ApiException
    };
    // Only the JSON value true and the exact lower-case string "true" count as changed, in plain
    // JSON or in the TvJson form. Another readable answer, even an HTML page, means refused, while
    // an empty body, an error status or a dropped connection raises ApiException.
    const std::vector<Case> table = {
        {"true", StandinReply::json(R"({"result":true})"), true},
        {"\"true\"", StandinReply::json(R"({"result":"true"})"), true},
        {"TvJson true", StandinReply::text("{result§:true}"), true},
        {"false", StandinReply::json(R"({"result":false})"), false},
        {"\"false\"", StandinReply::json(R"({"result":"false"})"), false},
        {"\"TRUE\"", StandinReply::json(R"({"result":"TRUE"})"), false},
        {"1", StandinReply::json(R"({"result":1})"), false},
        {"no result", StandinReply::json(R"({"now":1})"), false},
        {"html", StandinReply::bytes("<html><body>Bad gateway</body></html>", "text/html"), false},
        {"empty", StandinReply::text(""), std::nullopt},
        {"status 500", StandinReply::withStatus(500), std::nullopt},
        {"dropped", StandinReply::drop(), std::nullopt},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        answer(row.reply);
        // Forgets the requests of the previous row, so the check at the end of the loop proves
        // that this row reached the server.
        server.clearRequests();
        if (row.changed) {
            EXPECT_EQ(runTask(MineApi::changePassword("new pw")), row.changed);
        } else {
            EXPECT_THROW(runTask(MineApi::changePassword("new pw")), ApiException);
        }
        // A dropped connection may be tried again by the client.
        ASSERT_GE(server.requests().size(), 1);
    }
    const StandinRequest request = server.lastRequest();
    EXPECT_EQ(request.path, "/plugins/SkelbyPlugin/user");
    EXPECT_EQ(request.formValue("type"), "changePassword");
    // Fields are joined by "§§" and a name is split from its value by "§:". A password holding
    // these marks could not be told apart from the structure around it.
    EXPECT_EQ(request.formValue("jsonStr"), "{username§:alice§§password§:new pw}");
}

TEST_F(MineAccountTest, ARefusedConnectionRaisesTheNetworkError)
{
    ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(StandinServer::freshLoopbackHost())));
    try {
        runTask(MineApi::changePassword("new pw"));
        // Reached only when the call returns normally; without this line a missing exception would
        // let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const ApiException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Network request failed: ")) << e.what();
    }
}

TEST_F(MineAccountTest, PasswordsWithTheSeparatorsAreNeverSent)
{
    // The server would accept the change, so an exception can only come from the check made before
    // sending. The empty request list confirms it.
    answer(StandinReply::json(R"({"result":true})"));
    for (const QString& password : {QString("a§:b"), QString("a§§b"), QString("ab§"), QString("卐")})
        EXPECT_THROW(runTask(MineApi::changePassword(password)), ApiException) << password.toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MineAccountTest, AChangedPasswordLeavesTheAccountThroughTheOneWayOut)
{
    answer(StandinReply::json(R"({"result":"true"})"));
    MinePageState page(services());
    QStringList toasts;
    QObject::connect(&page, &MinePageState::toastRequested, [&](const QString& text) { toasts << text; });

    page.activate("password");
    // The first answer is compared with the held password and opens the second question; the
    // second answer starts the request.
    page.answer(true, "old pw");
    page.answer(true, "new pw");
    // The page stays busy through the request and the log out that follows, so the preferences are
    // final once this wait ends.
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));

    EXPECT_EQ(toasts, QStringList{"Password changed, keep it in mind!"});
    EXPECT_EQ(steps, (QStringList{"chat stopped while signed in", "go /login"}));
    EXPECT_FALSE(AppPrefs::isLogined());
    EXPECT_FALSE(AppPrefs::password());
    EXPECT_TRUE(account.plugins.secureStorage->values.empty());
    EXPECT_EQ(AppPrefs::username(), "");
    // The password change is the only request, so leaving the account sends nothing to this
    // server.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(MineAccountTest, ARefusedOrFailedChangeKeepsTheMemberSignedIn)
{
    // The two replies fail in different ways: the first is a readable refusal and shows "Failed!",
    // the second raises an exception whose text is added to the toast. Neither may reach the log
    // out, which the empty step list below shows.
    for (const StandinReply& reply : {StandinReply::json(R"({"result":"false"})"), StandinReply::withStatus(502)}) {
        answer(reply);
        MinePageState page(services());
        QStringList toasts;
        QObject::connect(&page, &MinePageState::toastRequested, [&](const QString& text) { toasts << text; });
        page.activate("password");
        page.answer(true, "old pw");
        page.answer(true, "new pw");
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_TRUE(toasts[0] == "Failed!" || toasts[0].startsWith("Change failed: Network request failed: "))
            << toasts[0].toStdString();
    }
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(AppPrefs::isLogined());
    EXPECT_EQ(AppPrefs::password().value_or(""), "old pw");
}

TEST_F(MineAccountTest, SwitchingCountryKeepsOnlyThePreferencesItShouldAndTheNextLoginGoesToTheOtherHost)
{
    StandinServer overseas;
    ASSERT_TRUE(overseas.isListening());
    // Named arrays keep the bytes alive for as long as the scopes below may use the pointers; they
    // are declared first and so destroyed last.
    const QByteArray chinaHost = server.host().toUtf8();
    const QByteArray overseasHost = overseas.host().toUtf8();
    const EnvScope china("MARLOWFEN_CHINA_HOST", chinaHost.constData());
    const EnvScope other("MARLOWFEN_OVERSEAS_HOST", overseasHost.constData());
    // Stored before the switch: the China host without COUNTRY (counts as China), and a cached picture.
    ASSERT_TRUE(runVoidTask(AppPrefs::remove(QString::fromLatin1(AppPrefs::kCountry))));
    // A cached server answer belongs to the old host. Its key must be missing from the stored keys
    // after the switch.
    ASSERT_TRUE(runVoidTask(AppPrefs::setCachedJson("happy_dashboard", "{}")));
    const QString picture = account.dir.filePath("support/img_cache/0123");
    QDir().mkpath(QFileInfo(picture).path());
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();

    MinePageState page(services());
    page.activate("country");
    EXPECT_EQ(page.dialogText(),
              "Switching country will log you out and reload the app. Continue?\n\nChina → Overseas");
    page.answer(true);
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));

    EXPECT_EQ(steps, (QStringList{"chat stopped while signed in", "go /login"}));
    // This is an exact comparison, so a new preference that survives the switch has to be added
    // here on purpose. The cached JSON written above is absent.
    EXPECT_EQ(storedKeys(), (std::set<QString>{"server_host", "COUNTRY", "LANGUAGE", "MOBILE", "ZONE", "USER_NAME",
                                               "NICKNAME", "AVATAR", "isLogined"}));
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), overseas.host());
    EXPECT_EQ(AppPrefs::country(), "Overseas");
    EXPECT_EQ(AppPrefs::language(), "en");
    EXPECT_EQ(AppPrefs::mobile(), "5550100");
    EXPECT_EQ(AppPrefs::zone(), "86");
    // The USER_NAME key is still in the file, but its value is now empty, so the key alone does
    // not mean that somebody is signed in.
    EXPECT_EQ(AppPrefs::username(), "");
    EXPECT_FALSE(AppPrefs::isLogined());
    EXPECT_FALSE(AppPrefs::password());
    EXPECT_TRUE(account.plugins.secureStorage->values.empty());
    EXPECT_TRUE(QFile::exists(picture));

    // The content of this reply does not matter; the test only looks at which of the two servers
    // received the login request.
    overseas.onServlet("user", [](const StandinRequest&) { return StandinReply::json(R"({"result":"pwd_error"})"); });
    runTask(LoginApi::checkAccount("865550100", "new pw", "res"));
    EXPECT_EQ(overseas.requests().size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());

    // And back: the China host again.
    MinePageState back(services());
    // The stored country is now Overseas, so both the text and the target turn round, even though
    // nobody is signed in at this point.
    back.activate("country");
    EXPECT_EQ(back.dialogText(),
              "Switching country will log you out and reload the app. Continue?\n\nOverseas → China");
    back.answer(true);
    ASSERT_TRUE(waitUntil([&] { return !back.busy(); }));
    EXPECT_EQ(AppPrefs::serverHost().value_or(""), server.host());
    EXPECT_EQ(AppPrefs::country(), "China");
}

TEST_F(MineAccountTest, LoggingOutIsOneCallOfTheWayOut)
{
    QStringList lines;
    MineServices withLog = services();
    // The log callback is replaced in the services before the page is built from them, so the
    // lines are caught in memory.
    withLog.logToFile = [&](const QString& line) { lines << line; };
    MinePageState page(withLog);
    page.activate("logout");
    page.answer(true);
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
    EXPECT_EQ(steps, (QStringList{"chat stopped while signed in", "go /login"}));
    EXPECT_FALSE(AppPrefs::isLogined());
    EXPECT_FALSE(AppPrefs::password());
    // Logging out removes the password but keeps the mobile number.
    EXPECT_EQ(AppPrefs::mobile(), "5550100");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Mine] logout confirmed");
    EXPECT_EQ(lines[1], "[Mine] logout done isLogined=false");
    EXPECT_TRUE(lines[2].startsWith("[Mine] go /login ok, loc="));
    // Log lines end up in a file, so the password must not appear in one of them.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("old pw"));
}

// Makes a file impossible to delete for this process: immutable for root, in a read-only folder otherwise. Undone
// on destruction.
struct UndeletableFile {
    QString path;
    // Tells whether the protection took hold. The destructor undoes only what succeeded, and the
    // test skips itself when this stays false.
    bool locked = false;
    bool asRoot = geteuid() == 0;

    explicit UndeletableFile(QString file)
        : path(std::move(file))
    {
        if (asRoot) {
            locked = setImmutable(true);
        } else {
            // Deleting a file needs write permission on its folder, not on the file, so the folder
            // is made read-only. Root is not bound by these permissions, hence the immutable flag
            // in the other branch.
            locked = QFile::setPermissions(QFileInfo(path).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~UndeletableFile()
    {
        if (!locked)
            return;
        if (asRoot)
            setImmutable(false);
        else
            QFile::setPermissions(QFileInfo(path).path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The present flags are read first and only the immutable bit is changed, so the file's
        // other flags survive both setting and undoing.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
};

struct MediaCacheTest : ::testing::Test {
    QTemporaryDir dir;

    void SetUp() override { AppFolders::setApplicationSupport(dir.path()); }
    void TearDown() override { AppFolders::setApplicationSupport({}); }

    // Creates the folder when needed and writes a file of exactly the given size, so the expected
    // sums can be worked out from the arguments.
    QString put(const QString& folder, const QString& name, qint64 bytes)
    {
        QDir().mkpath(dir.filePath(folder));
        const QString path = dir.filePath(folder + "/" + name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'x'));
        return path;
    }
};

TEST_F(MediaCacheTest, SizesOfBothCaches)
{
    EXPECT_EQ(runTask(measureMediaCaches()), 0);
    EXPECT_EQ(formatCacheSize(0), "0 KB");
    put("img_cache", "a", 1000);
    put("img_cache", "b", 600);
    // 1000 + 600 bytes are 1600, or about 1.56 KB, which is shown as the whole number 2.
    EXPECT_EQ(runTask(measureMediaCaches()), 1600);
    EXPECT_EQ(formatCacheSize(1600), "2 KB");
    // The video fills the total up to exactly 5 MB together with the 1600 bytes of pictures.
    // Megabytes are shown with one decimal and gigabytes with two.
    put("video_cache", "v.mp4", 5 * 1024 * 1024 - 1600);
    EXPECT_EQ(runTask(measureMediaCaches()), 5 * 1024 * 1024);
    EXPECT_EQ(formatCacheSize(5 * 1024 * 1024), "5.0 MB");
    EXPECT_EQ(formatCacheSize(3LL * 1024 * 1024 * 1024), "3.00 GB");
}

TEST_F(MediaCacheTest, ClearingTellsWhetherEverythingWent)
{
    EXPECT_EQ(runTask(removeAllMediaCaches()), true); // nothing there
    put("img_cache", "a", 10);
    put("video_cache", "v.mp4", 10);
    EXPECT_EQ(runTask(removeAllMediaCaches()), true);
    EXPECT_FALSE(QDir(dir.filePath("img_cache")).exists());
    EXPECT_FALSE(QDir(dir.filePath("video_cache")).exists());

    const QString stuck = put("video_cache/sub", "v.mp4", 10);
    put("img_cache", "a", 10);
    // Being a local, the lock is released before the fixture's temporary directory is destroyed;
    // otherwise that directory could not be removed.
    UndeletableFile lock(stuck);
    if (!lock.locked)
        GTEST_SKIP() << "this file system cannot keep a file from being deleted";
    // The stuck video makes the result false, yet the picture folder must still be gone: a failure
    // in one cache does not stop the clearing of the other.
    EXPECT_EQ(runTask(removeAllMediaCaches()), false);
    EXPECT_FALSE(QDir(dir.filePath("img_cache")).exists());
    EXPECT_EQ(runTask(measureMediaCaches()), 0); // the stuck file lies below the folder's own files
}

} // namespace
