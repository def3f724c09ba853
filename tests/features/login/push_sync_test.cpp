/*
 * Follows pushed avatar and score changes from the raw payload to the local data. Two table tests
 * call the parsers directly; the others call the apply methods or send events through a stream
 * that both syncs are attached to, then look at the member cache, the stored user record and the
 * buses. The avatar sync belongs to the fixture and gets a recording applier, while the score sync
 * is one instance for the process and has to be detached after a test. Handling may end after the
 * event was sent, so tests wait for the score to reach its bus.
 */
#include "features/login/user_avatar_sync.h"
#include "features/login/user_score_sync.h"

#include "core/state/user_avatar_bus.h"
#include "core/state/user_score_bus.h"
#include "core/storage/app_prefs.h"
#include "features/contacts/user_dao.h"
#include "features/xmpp/xmpp_service.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Only the push stream is used.
struct PushSource : XmppService {
    XmppConnectionState state() const override { return XmppConnectionState::connected; }
    QCoro::Task<> connect() override { co_return; }
    QCoro::Task<> disconnect() override { co_return; }
    QCoro::Task<> sendMessage(QString, QString, XmppSendOptions) override { co_return; }
    QCoro::Task<> sendPresence() override { co_return; }

    void push(const QString& type, const QString& jsonStr)
    {
        // The payload travels as text in the field jsonStr, so the syncs have to parse it
        // themselves.
        emit pushEvents(XmppPushEvent{type, {{QStringLiteral("jsonStr"), jsonStr}}});
    }
};

TEST(PushPayloads, Avatar)
{
    using Pair = std::optional<std::pair<QString, QString>>;
    // Payloads come as JSON or in a marked form, where "§:" follows a key and "§§" separates the
    // pairs: {username§:bob§§avatar§:a/b.jpg} gives bob and a/b.jpg. Blanks around values are cut
    // off. A null, in the marked form the word null, a blank avatar or a missing user gives no
    // result, and so does text that is not an object.
    const std::vector<std::pair<QString, Pair>> table = {
        {"{username§:bob§§avatar§:a/b.jpg}", Pair({"bob", "a/b.jpg"})},
        {R"({"username":" bob ","avatar":" a.jpg "})", Pair({"bob", "a.jpg"})},
        {"{username§:bob§§avatar§:null}", std::nullopt},
        {R"({"username":"bob","avatar":null})", std::nullopt},
        {R"({"username":"bob","avatar":"  "})", std::nullopt},
        {R"({"avatar":"a.jpg"})", std::nullopt},
        {"[1,2]", std::nullopt},
        {"<html>", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(UserAvatarSync::parseUserAvatarPayload(text), expected);
    }
}

TEST(PushPayloads, Score)
{
    using Pair = std::optional<std::pair<QString, qint64>>;
    // A score may be negative or a number written as a string, so "12" gives 12. A fraction such
    // as 1.5 is refused, not rounded, and an empty user name makes the payload useless even with a
    // valid score.
    const std::vector<std::pair<QString, Pair>> table = {
        {"{username§:bob§§score§: 42 }", Pair({"bob", 42})},
        {R"({"username":"bob","score":-7})", Pair({"bob", -7})},
        {R"({"username":"bob","score":"12"})", Pair({"bob", 12})},
        {R"({"username":"bob","score":1.5})", std::nullopt},
        {R"({"username":"bob","score":"x"})", std::nullopt},
        {R"({"username":"","score":3})", std::nullopt},
        {"{username§:bob}", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(UserScoreSync::parseUserScorePayload(text), expected);
    }
}

struct PushSyncTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    PushSource source;
    QList<std::pair<QString, QString>> applied;
    // Takes the place of the default applier and only records its calls. It writes to applied,
    // which is declared before it and so is still there when the sync is destroyed.
    UserAvatarSync avatars{[this](QString user, QString avatar) -> QCoro::Task<bool> {
        applied.append({user, avatar});
        co_return true;
    }};

    void SetUp() override
    {
        // The name that decides whether a change also touches the logged-in user's own stored
        // data.
        account.setAccount("me");
        avatars.attach(&source);
        UserScoreSync::instance().attach(&source);
    }
    void TearDown() override
    {
        // Both syncs let go of source before the fixture destroys it; the score sync would
        // otherwise outlive it. The member database is closed last, after the syncs that write to
        // it have been detached.
        runVoidTask(avatars.detach());
        runVoidTask(UserScoreSync::instance().detach());
        runVoidTask(UserDao::instance().close());
    }

    void storeRecord(const QString& json) { ASSERT_TRUE(runVoidTask(AppPrefs::setUserJson(json))); }
    std::optional<User> cached(const QString& name)
    {
        // Opened before each use here and in saveUser, so the helpers can be called in any order.
        runVoidTask(UserDao::instance().open());
        return runTask(UserDao::instance().getUser(name)).value();
    }
    void saveUser(const QString& name, qint64 score)
    {
        User user;
        user.username = name;
        user.score = score;
        runVoidTask(UserDao::instance().open());
        runVoidTask(UserDao::instance().saveUser(user));
    }
    // Pushes one score and waits until the bus has it.
    void pushScore(const QString& user, qint64 score)
    {
        // For "me" and 5 this sends {"username":"me","score":5}.
        source.push("PushUserScore", QStringLiteral(R"({"username":"%1","score":%2})").arg(user).arg(score));
        bool seen = false;
        auto check = [&] { seen = UserScoreBus::instance().scoreOf(user) == score; };
        QMetaObject::Connection c = QObject::connect(&UserScoreBus::instance(), &UserScoreBus::changed, check);
        // The score may have reached the bus during the push, before the connection was made.
        // Without this direct check the wait would then run into its timeout.
        check();
        waitUntil([&] { return seen; }, 5000);
        // The slot refers to local variables, so it has to be gone before this function returns,
        // also when the assertion below fails.
        QObject::disconnect(c);
        ASSERT_TRUE(seen) << score;
    }
};

TEST_F(PushSyncTest, OwnAvatarUpdatesTheStoredRecord)
{
    storeRecord(R"({"username":"me","avatar":"old.jpg","score":3})");
    runVoidTask(avatars.apply("me", "new.jpg"));
    EXPECT_EQ(AppPrefs::avatar(), "new.jpg");
    // Only the avatar value differs from the stored text; the other fields and their order are
    // kept.
    EXPECT_EQ(AppPrefs::userJson(), R"({"username":"me","avatar":"new.jpg","score":3})");
    EXPECT_EQ(applied, (QList<std::pair<QString, QString>>{{"me", "new.jpg"}}));
}

TEST_F(PushSyncTest, AvatarOfAnotherMemberLeavesTheOwnDataAlone)
{
    runVoidTask(AppPrefs::setAvatar("mine.jpg"));
    storeRecord(R"({"avatar":"mine.jpg"})");
    runVoidTask(avatars.apply("bob", "bob.jpg"));
    EXPECT_EQ(AppPrefs::avatar(), "mine.jpg");
    EXPECT_EQ(AppPrefs::userJson(), R"({"avatar":"mine.jpg"})");
    // The applier is still called for another member; only the own data is left out.
    EXPECT_EQ(applied.size(), 1);
}

TEST_F(PushSyncTest, OwnAvatarWithoutStoredRecordOrWithABrokenOne)
{
    // With no stored record the avatar setting is updated on its own, and no record is made up for
    // it.
    runVoidTask(avatars.apply("me", "new.jpg"));
    EXPECT_EQ(AppPrefs::avatar(), "new.jpg");
    EXPECT_EQ(AppPrefs::userJson(), "");

    // A record that is not JSON is left as it is; the rest goes on.
    storeRecord("<html>");
    runVoidTask(avatars.apply("me", "newer.jpg"));
    EXPECT_EQ(AppPrefs::avatar(), "newer.jpg");
    EXPECT_EQ(AppPrefs::userJson(), "<html>");
    EXPECT_EQ(applied.size(), 2);
}

TEST_F(PushSyncTest, ScoresReachCacheRecordAndBusInOrder)
{
    // Both members are put into the cache first, with a score that differs from the pushed ones.
    saveUser("me", 1);
    saveUser("bob", 1);
    storeRecord(R"({"username":"me","score":"1"})");
    pushScore("me", 5);
    pushScore("me", 9);
    pushScore("bob", 4);
    EXPECT_EQ(cached("me")->score, 9);
    EXPECT_EQ(cached("bob")->score, 4);
    // The score was stored as the string "1" and is now the number 9. The push for bob does not
    // show up in this record.
    EXPECT_EQ(AppPrefs::userJson(), R"({"username":"me","score":9})");
}

TEST_F(PushSyncTest, ScoreEqualAsANumberIsLeftAlone)
{
    storeRecord(R"({"score":"7"})");
    // The string "7" equals the number 7, so the record is not rewritten and keeps its quotes.
    runVoidTask(UserScoreSync::instance().applyScore("me", 7));
    EXPECT_EQ(AppPrefs::userJson(), R"({"score":"7"})");
    storeRecord("");
    runVoidTask(UserScoreSync::instance().applyScore("me", 8));
    EXPECT_EQ(AppPrefs::userJson(), "");
    // The bus gets the score even when there is no record to update.
    EXPECT_EQ(UserScoreBus::instance().scoreOf("me"), 8);
}

TEST_F(PushSyncTest, OtherPushesAndUnreadablePayloadsChangeNothing)
{
    // This type is one the avatar sync handles, but the text "null" is no avatar. The next two
    // have usable fields and are ignored because of their type.
    source.push("PushUserInfo", R"({"username":"bob","avatar":"null"})");
    source.push("TTD_Team", R"({"username":"erin","avatar":"x.jpg","score":3})");
    source.push("muc", R"({"username":"erin","avatar":"x.jpg","score":3})");
    pushScore("carol", 1); // a later push that is handled, so the earlier ones had their turn
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_FALSE(UserScoreBus::instance().scoreOf("erin"));
}

TEST_F(PushSyncTest, DetachedSyncsHearNothing)
{
    runVoidTask(avatars.detach());
    EXPECT_FALSE(avatars.attached());
    // Attaching again replaces the subscription: one push is handled once.
    UserScoreSync::instance().attach(&source);
    int changes = 0;
    // Connected before the pushes, so it counts what the bus announces for dave; the repeated
    // attach must not raise that to two.
    auto c = QObject::connect(&UserScoreBus::instance(), &UserScoreBus::changed, [&] { ++changes; });
    source.push("PushUserInfo", R"({"username":"bob","avatar":"b.jpg"})");
    // Sent after the avatar push, so by the time this score arrives an attached avatar sync would
    // have had its chance to act.
    pushScore("dave", 2);
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(changes, 1);
    QObject::disconnect(c);
}

// Without the avatar service: the member cache and the bus follow a changed avatar only.
TEST_F(PushSyncTest, DefaultAvatarApplier)
{
    // Built without an applier, so the sync uses its own.
    UserAvatarSync defaults;
    saveUser("bob", 0);
    int published = 0;
    auto c = QObject::connect(&UserAvatarBus::instance(), &UserAvatarBus::changed, [&] { ++published; });
    runVoidTask(defaults.apply("bob", "b.jpg"));
    // The same avatar again is no change, so it is not published a second time and the count stays
    // at 1.
    runVoidTask(defaults.apply("bob", "b.jpg"));
    QObject::disconnect(c);
    EXPECT_EQ(cached("bob")->avatar, "b.jpg");
    EXPECT_EQ(published, 1);
}

} // namespace
