/*
 * Tests the preference store on real files in a temporary folder, with a fake clock and a fake
 * secure store. Settings go to a JSON file and the password to the secure store, and
 * AppPrefs::init() reads them back. AppPrefs is used through static calls, so its state outlives a
 * single call; a second init() within a test plays the part of a restart. The timeout tests swap
 * in a keyring that hangs and step the fake clock to one millisecond before the limit, then onto
 * it.
 */
#include "core/storage/app_prefs.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/utils/async.h"

#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A keyring that never answers.
class HangingSecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Sleeps on the shared clock, which the fixture fakes, so the call stays suspended while a
        // test advances time by less than this amount.
        co_await Clock::instance().sleep(1'000'000'000);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override
    {
        // Counted before the wait, so a test can tell that a write has begun although it does not
        // finish.
        ++writes;
        co_await Clock::instance().sleep(1'000'000'000);
    }
    QCoro::Task<> remove(QString) override { co_await Clock::instance().sleep(1'000'000'000); }
    int writes = 0;
};

struct AppPrefsTest : ::testing::Test {
    QTemporaryDir dir;
    FakeClock clock;
    FakePlugins plugins;

    void SetUp() override
    {
        // The folder has to be set before init() reads from it. Each test has its own temporary
        // folder and so starts without stored preferences.
        AppPrefs::setStoreFolder(dir.path());
        setLogDir(dir.path() + "/log");
        init();
    }
    void TearDown() override
    {
        // Saves still under way would write the folder again after it is gone.
        runVoidTask(AppPrefs::flush());
        setLogDir({});
    }

    // A failed ASSERT returns from this helper alone; the calling test carries on with its next
    // statement.
    void init() { ASSERT_TRUE(runVoidTask(AppPrefs::init())); }
    void run(QCoro::Task<> task) { ASSERT_TRUE(runVoidTask(std::move(task))); }
    QByteArray storeFile() const
    {
        QFile f(AppPrefs::storeFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray logFile() const
    {
        // Log lines may still be waiting to be written, and without the flush the read below could
        // miss them.
        flushLog();
        QFile f(dir.path() + "/log/app.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The user name given here becomes part of the per-account keys that tests look up, such as
    // CACHE_bob_happy_dashboard.
    void login(const QString& user = "bob")
    {
        run(AppPrefs::setLoginedData(user, "+86", "13800000000", "s3cret", "Bob", "av/bob.jpg", 10));
    }
};

} // namespace

TEST_F(AppPrefsTest, ValuesSurviveARestartWithTheirTypes)
{
    run(AppPrefs::setServerHost("host.test"));
    run(AppPrefs::setLanguage("en"));
    login();
    run(AppPrefs::addBlockedUser("mallory"));
    run(AppPrefs::setValue("pos_book1", "42"));
    init();
    EXPECT_EQ(AppPrefs::serverHost(), "host.test");
    EXPECT_EQ(AppPrefs::language(), "en");
    EXPECT_EQ(AppPrefs::username(), "bob");
    EXPECT_EQ(AppPrefs::roleId(), 10);
    EXPECT_FALSE(AppPrefs::hasTeamTodo());
    EXPECT_TRUE(AppPrefs::isLogined());
    EXPECT_EQ(AppPrefs::blockedUsers(), QStringList{"mallory"});
    EXPECT_EQ(AppPrefs::value("pos_book1"), "42");
    EXPECT_EQ(AppPrefs::password(), "s3cret") << "from the secure store";
    EXPECT_FALSE(storeFile().contains("s3cret")) << "never in the clear";
}

TEST_F(AppPrefsTest, DefaultsAndTheCountryFollowingTheHost)
{
    // With no host stored the plain getter reports none, and serverHostOrDefault() below supplies
    // the fallback.
    EXPECT_EQ(AppPrefs::serverHost(), std::nullopt);
    EXPECT_EQ(AppPrefs::country(), "China");
    EXPECT_EQ(AppPrefs::language(), "system");
    EXPECT_EQ(AppPrefs::username(), "");
    EXPECT_EQ(AppPrefs::roleId(), 0);
    EXPECT_FALSE(AppPrefs::isLogined());
    EXPECT_EQ(AppPrefs::serverHostOrDefault(), AppConfig::chinaHost());
    run(AppPrefs::setServerHost(AppConfig::overseasHost()));
    EXPECT_EQ(AppPrefs::country(), "Overseas");
    run(AppPrefs::setServerHost(AppConfig::chinaHost()));
    EXPECT_EQ(AppPrefs::country(), "China");
}

TEST_F(AppPrefsTest, PerAccountNamesAreFormedFromTheUserNameOfTheMoment)
{
    // Nobody is signed in, so the user part of the key is empty and its two underscores meet:
    // CACHE__team_todo_teams.
    run(AppPrefs::setCachedJson("team_todo_teams", "[1]"));
    const QString anonymousResource = AppPrefs::getOrCreateResource();
    EXPECT_EQ(AppPrefs::value("CACHE__team_todo_teams"), "[1]");
    EXPECT_EQ(AppPrefs::value("Resource_"), anonymousResource);
    EXPECT_EQ(AppPrefs::value("Intall_Time_").toLongLong(), clock.nowMs());
    EXPECT_EQ(AppPrefs::accountKey("db_migrated_v1_"), "db_migrated_v1_");

    login("carol");
    EXPECT_EQ(AppPrefs::getCachedJson("team_todo_teams"), std::nullopt);
    run(AppPrefs::setCachedJson("team_todo_teams", "[2]"));
    EXPECT_EQ(AppPrefs::value("CACHE_carol_team_todo_teams"), "[2]");
    run(AppPrefs::saveHappyBase({{"a", "1"}}));
    EXPECT_TRUE(AppPrefs::value("HAPPY_BASE_carol").isValid());
    run(AppPrefs::removeCachedJson("team_todo_teams"));
    EXPECT_EQ(AppPrefs::getCachedJson("team_todo_teams"), std::nullopt);
    EXPECT_EQ(AppPrefs::value("CACHE__team_todo_teams"), "[1]") << "another account's cache stays";
}

TEST_F(AppPrefsTest, TheResourceComesFromTheInstallTimeUntilRotated)
{
    login("dave");
    run(AppPrefs::setValue("Resource_dave", "Android-123"));
    // Together with the line above this plants two values to be replaced: a resource in another
    // form and an install time of 0.
    run(AppPrefs::setValue("Intall_Time_dave", qint64(0)));
    const QString resource = AppPrefs::getOrCreateResource();
    EXPECT_EQ(resource, QString("Merisko-Windows-%1").arg(clock.nowMs())) << "old form dropped, time 0 replaced";
    EXPECT_EQ(AppPrefs::installTime(), clock.nowMs());
    clock.advance(5000);
    EXPECT_EQ(AppPrefs::getOrCreateResource(), resource) << "stable";

    // Call the recorded install time T. The clock now stands at T + 5000, yet the rebuilt resource
    // ends in T again because the install time was kept. After rotateResource() it ends in T +
    // 5000.
    run(AppPrefs::remove("Resource_dave"));
    EXPECT_EQ(AppPrefs::getOrCreateResource(), resource) << "made again from the kept install time";
    AppPrefs::rotateResource();
    EXPECT_EQ(AppPrefs::getOrCreateResource(), QString("Merisko-Windows-%1").arg(clock.nowMs()));
}

TEST_F(AppPrefsTest, LogoutKeepsExactlyHostLanguageCountryMobileAndLocalAccountData)
{
    run(AppPrefs::setServerHost("host.test"));
    run(AppPrefs::setLanguage("zh"));
    login();
    run(AppPrefs::setCachedJson("happy_dashboard", "{}"));
    run(AppPrefs::addBlockedUser("mallory"));
    run(AppPrefs::appendReportLog("report 1"));
    run(AppPrefs::setValue("ebook_settings", "{}"));
    const QString local = AppPrefs::localAccountKey("notes");
    EXPECT_EQ(local, "LOCAL_skelby_bob_notes"); // host.test is an overseas host
    run(AppPrefs::setValue(local, "[]"));
    AppPrefs::getOrCreateResource();
    run(AppPrefs::logout());
    EXPECT_EQ(AppPrefs::value(local), "[]");

    for (const char* kept : {"server_host", "LANGUAGE", "COUNTRY", "MOBILE"})
        EXPECT_TRUE(AppPrefs::value(kept).isValid()) << kept;
    for (const char* gone : {"USER_NAME", "ZONE", "NICKNAME", "AVATAR", "ROLE_ID", "HAS_TEAM_TODO", "isLogined",
                             "CACHE_bob_happy_dashboard", "blocked_users", "report_log", "ebook_settings",
                             "Resource_bob", "Intall_Time_bob"})
        EXPECT_FALSE(AppPrefs::value(gone).isValid()) << gone;
    EXPECT_EQ(AppPrefs::password(), std::nullopt);
    EXPECT_TRUE(plugins.secureStorage->values.empty());
    // The stored flag alone does not sign the user in again: logout also marks the running session
    // as signed out, and the login below lifts that.
    run(AppPrefs::setValue("isLogined", true));
    EXPECT_FALSE(AppPrefs::isLogined()) << "signed out for the rest of the run";
    login();
    EXPECT_TRUE(AppPrefs::isLogined());
}

TEST_F(AppPrefsTest, ACountrySwitchLeavesTheRegionLanguageAndPhoneNumber)
{
    login();
    // Both are read before the logout, which removes ZONE, and are put back once the account has
    // been cleared.
    const QString mobile = AppPrefs::mobile();
    const QString zone = AppPrefs::zone();
    run(AppPrefs::setServerHost(AppConfig::overseasHost()));
    run(AppPrefs::logout());
    run(AppPrefs::clearAccountForCountrySwitch());
    run(AppPrefs::setMobile(mobile));
    run(AppPrefs::setZone(zone));
    EXPECT_EQ(AppPrefs::country(), "Overseas");
    EXPECT_EQ(AppPrefs::mobile(), "13800000000");
    EXPECT_EQ(AppPrefs::zone(), "+86");
    // These keys are compared with empty text, not checked for absence as after a plain logout.
    EXPECT_EQ(AppPrefs::value("USER_NAME"), "");
    EXPECT_EQ(AppPrefs::value("NICKNAME"), "");
    EXPECT_EQ(AppPrefs::value("AVATAR"), "");
    EXPECT_EQ(AppPrefs::value("isLogined"), false);
    EXPECT_FALSE(AppPrefs::isLogined());
}

TEST_F(AppPrefsTest, WithoutAWorkingSecureStoreTheLoginIsNotRemembered)
{
    // The login still succeeds, with the password held in memory. The stored flag stays false, so
    // that the next start does not come up signed in without a password.
    plugins.secureStorage->failing = true;
    login();
    EXPECT_TRUE(AppPrefs::isLogined()) << "signed in for this run";
    EXPECT_EQ(AppPrefs::password(), "s3cret");
    EXPECT_EQ(AppPrefs::value("isLogined"), false);
    EXPECT_FALSE(storeFile().contains("s3cret"));
    EXPECT_TRUE(logFile().contains("[Prefs] secure store failed, the login is not remembered: keyring locked"));
    init();
    EXPECT_FALSE(AppPrefs::isLogined());
    EXPECT_EQ(AppPrefs::password(), std::nullopt);
}

TEST_F(AppPrefsTest, AnOldClearTextPasswordIsMovedIntoTheSecureStoreAndDeleted)
{
    for (const bool keyringWorks : {true, false}) {
        SCOPED_TRACE(keyringWorks);
        // Emptied so that the count at the end of the round reflects this round's move alone.
        plugins.secureStorage->values.clear();
        plugins.secureStorage->failing = !keyringWorks;
        run(AppPrefs::setValue("PASSWORD", "old-secret"));
        init();
        EXPECT_EQ(AppPrefs::password(), "old-secret");
        EXPECT_FALSE(AppPrefs::value("PASSWORD").isValid());
        EXPECT_FALSE(storeFile().contains("old-secret"));
        plugins.secureStorage->failing = false;
        // With a failing keyring nothing is stored there, and the clear text is deleted all the
        // same, so the password is available for the current run but not kept.
        EXPECT_EQ(plugins.secureStorage->values.count("PASSWORD"), keyringWorks ? 1u : 0u);
    }
}

TEST_F(AppPrefsTest, ASecureStoreThatNeverAnswersDelaysInitByThreeSeconds)
{
    // A signed-out start does not ask the secure store, so without this flag init() would have
    // nothing to wait for.
    run(AppPrefs::setValue("isLogined", true));
    PluginRegistry::set<SecureStorage>(std::make_shared<HangingSecureStorage>());
    bool done = false;
    // The pointer is passed as an argument because a coroutine copies its parameters into its
    // frame. Captures would stay in the lambda object, a temporary that is gone by the time the
    // coroutine resumes.
    spawn(
        [](bool* d) -> QCoro::Task<> {
            co_await AppPrefs::init();
            *d = true;
        }(&done),
        "[Test] init");
    clock.advance(2999);
    EXPECT_FALSE(done);
    // SetUp had already made the preferences ready; a new init() withdraws that until it finishes.
    EXPECT_FALSE(AppPrefs::isReady());
    clock.advance(1);
    EXPECT_TRUE(done);
    EXPECT_TRUE(AppPrefs::isReady());
    EXPECT_EQ(AppPrefs::password(), std::nullopt);
}

// Signed out, start-up never waits on the keyring: the login page asks for the password.
TEST_F(AppPrefsTest, ASignedOutStartLeavesTheSecureStoreAlone)
{
    PluginRegistry::set<SecureStorage>(std::make_shared<HangingSecureStorage>());
    bool done = false;
    spawn(
        [](bool* d) -> QCoro::Task<> {
            co_await AppPrefs::init();
            *d = true;
        }(&done),
        "[Test] init");
    // Already true when spawn returns, without a clock step: SetUp left a store with no login in
    // it.
    EXPECT_TRUE(done);
    EXPECT_EQ(AppPrefs::password(), std::nullopt);
}

TEST_F(AppPrefsTest, AHangingWriteIsWaitedForAtMostThreeSeconds)
{
    const auto storage = std::make_shared<HangingSecureStorage>();
    PluginRegistry::set<SecureStorage>(storage);
    bool done = false;
    spawn(
        [](bool* d) -> QCoro::Task<> {
            co_await AppPrefs::setLoginedData("erin", "", "1", "pw", "Erin", "", std::nullopt);
            *d = true;
        }(&done),
        "[Test] login");
    // The preferences written before the password go through the store's worker first.
    waitUntil([&] { return storage->writes > 0; }, 5000);
    ASSERT_EQ(storage->writes, 1);
    // The clock moves only once the write has begun. Advanced earlier, the time would pass before
    // the three-second wait started and the limit would not be measured from the write.
    clock.advance(2999);
    EXPECT_FALSE(done);
    clock.advance(1);
    waitUntil([&] { return done; }, 5000);
    EXPECT_TRUE(done);
    EXPECT_TRUE(AppPrefs::isLogined());
    // A store that fails outright leaves this flag false. A timeout leaves the outcome open, so
    // the login is remembered.
    EXPECT_EQ(AppPrefs::value("isLogined"), true) << "the write may still land";
}

TEST_F(AppPrefsTest, BlockedListNotifiesOnAddsThatChangeItAndOnEveryRemove)
{
    QSignalSpy spy(&AppPrefs::blockedNotifier(), &BlockedUsersNotifier::valueChanged);
    run(AppPrefs::addBlockedUser("a"));
    run(AppPrefs::addBlockedUser("b"));
    // Adding "a" again leaves the list as it was and sends nothing, so the count stays 2. Removing
    // "nobody" further down changes nothing either, but does signal and makes it 3.
    run(AppPrefs::addBlockedUser("a"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(AppPrefs::blockedNotifier().value(), (QStringList{"a", "b"}));
    EXPECT_TRUE(AppPrefs::isBlocked("b"));
    EXPECT_FALSE(AppPrefs::isBlocked("B"));
    run(AppPrefs::removeBlockedUser("nobody"));
    EXPECT_EQ(spy.count(), 3);
    run(AppPrefs::removeBlockedUser("a"));
    EXPECT_EQ(AppPrefs::blockedUsers(), QStringList{"b"});
    EXPECT_EQ(AppPrefs::blockedNotifier().value(), QStringList{"b"});
}

TEST_F(AppPrefsTest, HappyBaseReadsOnlyAnObjectAndGivesTexts)
{
    // Needed because the key written below, HAPPY_BASE_bob, carries the signed-in user's name.
    login();
    struct Case {
        const char* stored;
        nlohmann::ordered_json expected;
    };
    // Empty text, an array and unparsable text all give an empty object, not an error. In the last
    // case numbers become text: 7 turns into "7" and 1.5 into "1.5", while "3" stays as it is.
    const std::vector<Case> cases = {
        {"", nlohmann::ordered_json::object()},
        {"[1,2]", nlohmann::ordered_json::object()},
        {"not json", nlohmann::ordered_json::object()},
        {R"({"family":7,"sport":"3","x":1.5})", {{"family", "7"}, {"sport", "3"}, {"x", "1.5"}}},
    };
    for (const Case& c : cases) {
        run(AppPrefs::setValue("HAPPY_BASE_bob", QString::fromUtf8(c.stored)));
        EXPECT_EQ(AppPrefs::happyBase(), c.expected) << c.stored;
    }
}

TEST_F(AppPrefsTest, ABrokenStoreIsMovedAsideLoggedAndReplacedByAFreshOne)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The "foreign" bytes are valid JSON but hold an array, so successful parsing is not enough
    // for a file to be accepted.
    for (const Case& c : {Case{"corrupt", "{broken"}, Case{"empty", ""}, Case{"foreign", "[\"not\", \"prefs\"]"}}) {
        SCOPED_TRACE(c.name);
        QDir folder(dir.path());
        // The pattern also matches the prefs.json.broken-* file of the previous round, which would
        // upset the count of exactly one below.
        for (const QString& old : folder.entryList({"prefs.json*"}))
            folder.remove(old);
        {
            // The inner block closes the file at its end, so the buffered bytes are on disk before
            // init() reads them.
            QFile f(AppPrefs::storeFilePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        init();
        EXPECT_TRUE(AppPrefs::isReady());
        EXPECT_EQ(AppPrefs::language(), "system") << "defaults";
        const QStringList aside = folder.entryList({"prefs.json.broken-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(folder.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        EXPECT_TRUE(logFile().contains("[Prefs] broken preference file moved aside as " + aside.first().toUtf8()));
        EXPECT_EQ(storeFile(), "{}") << "a fresh file";

        run(AppPrefs::setLanguage("en"));
        init();
        EXPECT_EQ(AppPrefs::language(), "en") << "settings persist again";
    }
}

TEST_F(AppPrefsTest, AFolderThatCannotHoldThePreferencesFailsTheStart)
{
    // A plain file stands where a parent folder is needed, so blocker/prefs cannot be created.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppPrefs::setStoreFolder(dir.filePath("blocker/prefs"));
    EXPECT_THROW(runVoidTask(AppPrefs::init()), std::runtime_error);

    // A read-only folder (only where permissions bind the test's user).
    const QString readOnly = dir.filePath("read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A user such as root can write despite the permission bits. The probe finds that out, and the
    // check is skipped when it opens.
    QFile probe(readOnly + "/probe");
    if (!probe.open(QIODevice::WriteOnly)) {
        AppPrefs::setStoreFolder(readOnly);
        EXPECT_THROW(runVoidTask(AppPrefs::init()), std::runtime_error);
    }
    // Write permission is given back so that the temporary folder can be cleaned up, and the usual
    // store folder is set again before TearDown flushes.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    AppPrefs::setStoreFolder(dir.path());
}
