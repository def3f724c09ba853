/*
 * Runs the contact controller against a scripted community on a local server and checks both what
 * ends up in the store and what the groups show. A sync asks for rooms, then friends, and replaces
 * the stored rows only when both answers are good and the member is still the same. Most tests
 * therefore seed old rows first and look at whether they were replaced or kept. The account and
 * server host are set before the store is opened, and the process-wide stores are closed after
 * each test.
 */
#include "features/contacts/contact_controller.h"

#include "core/network/api_client.h"
#include "core/state/user_avatar_bus.h"
#include "core/utils/async.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_community.h"

#include <gtest/gtest.h>

namespace {

// Each sync sends one request to this path, so the tests count syncs by it.
const QString kRooms = QStringLiteral("/plugins/SkelbyPlugin/chat");

// A failed ASSERT returns from this helper only; the calling test is marked as failed but carries
// on.
void run(QCoro::Task<> task) { ASSERT_TRUE(runVoidTask(std::move(task))); }

// A task without a result records a failure and yields a default value, so T has to be default
// constructible and the caller never reads an empty optional.
template <typename T>
T await(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task));
    EXPECT_TRUE(result.has_value());
    return result.value_or(T{});
}

QStringList ids(const ContactGroup& group)
{
    QStringList out;
    for (const ContactEntry& e : group.entries)
        out << e.id;
    return out;
}

QStringList names(const ContactGroup& group)
{
    QStringList out;
    for (const ContactEntry& e : group.entries)
        out << e.name;
    return out;
}

struct ContactControllerTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    StandinServer server;
    StandinCommunity community;
    ContactDao& dao = ContactDao::instance();

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("alice"));
        run(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        community.addMember(QStringLiteral("bob"), QStringLiteral("Bobby"), QStringLiteral("/a/bob.jpg"));
        // The padded nickname and the avatar text "null" test the clean-up: they are expected as
        // "Carol C" and as no avatar.
        community.addMember(QStringLiteral("carol"), QStringLiteral("  Carol C "), QStringLiteral("null"));
        community.addFriend(
            {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("f1")});
        // Without a name on the link, carol's has to come from her profile.
        community.addFriend({QStringLiteral("alice"), QStringLiteral("carol"), QString(), QStringLiteral("f2")});
        // The trailing 1 sets dave's link apart: he is in neither the stored friends nor the
        // section expected after a sync.
        community.addFriend(
            {QStringLiteral("alice"), QStringLiteral("dave"), QStringLiteral("Dave"), QStringLiteral("f3"), 1});
        community.addRoom({QStringLiteral("hall"),
                           QStringLiteral("Great Hall"),
                           QStringLiteral("hall@center.localhost"),
                           {QStringLiteral("alice"), QStringLiteral("bob")}});
        // With no natural name given, this room is expected under its room name, "team".
        community.addRoom(
            {QStringLiteral("team"), QString(), QStringLiteral("team@group.localhost"), {QStringLiteral("alice")}});
        // This address fits neither room section, so the room is stored but shown in no group.
        community.addRoom({QStringLiteral("odd"),
                           QStringLiteral("Odd"),
                           QStringLiteral("odd@elsewhere.localhost"),
                           {QStringLiteral("alice")}});
        // The replies follow the community's current content, so a test may still change its lists
        // after this call.
        community.serve(server);
        // The store's file depends on the account, so opening comes after setAccount.
        run(dao.open());
    }
    void TearDown() override
    {
        run(dao.close());
        run(UserDao::instance().close());
    }

    // Rows of an earlier sync that a good sync replaces and a failed one keeps.
    void seedOldRows()
    {
        Friend old;
        old.friendId = QStringLiteral("f9");
        old.username = QStringLiteral("alice");
        old.friendUser = QStringLiteral("zed");
        old.friendName = QStringLiteral("Zed");
        run(dao.saveFriend(old));
        Room room;
        room.roomName = QStringLiteral("oldroom");
        room.chatType = 1;
        room.whos = QStringLiteral("alice");
        run(dao.saveRoom(room));
    }
    QStringList storedFriends() { return friendsOf(QStringLiteral("alice")); }
    QStringList friendsOf(const QString& owner)
    {
        QStringList out;
        for (const Friend& f : await(dao.getFriends(owner)))
            out << f.friendUser + QLatin1Char('=') + f.friendName;
        // User and name are joined, as in "bob=Bob", so that one list comparison checks both along
        // with the order.
        return out;
    }
    QStringList storedRooms()
    {
        QStringList out;
        for (const Room& r : await(dao.getAllRooms(QStringLiteral("alice"))))
            out << r.roomName;
        return out;
    }
};

TEST_F(ContactControllerTest, SyncReplacesTheRowsAndGroupsThem)
{
    seedOldRows();
    ContactController controller;
    run(controller.syncFromServer());

    EXPECT_EQ(controller.error(), "");
    EXPECT_EQ(storedRooms(), (QStringList{"hall", "team", "odd"}));
    // carol's empty name came from her profile, so her row was saved again and now comes last.
    EXPECT_EQ(storedFriends(), (QStringList{"bob=Bob", "carol=Carol C"}));
    const QList<ContactGroup> groups = controller.groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].key, "center");
    EXPECT_EQ(names(groups[0]), QStringList{"Great Hall"});
    EXPECT_EQ(groups[1].key, "group");
    EXPECT_EQ(names(groups[1]), QStringList{"team"});
    EXPECT_EQ(groups[2].key, "friend");
    EXPECT_EQ(names(groups[2]), (QStringList{"Bob", "Carol C"}));
    EXPECT_EQ(groups[2].entries[0].avatar, "/a/bob.jpg");
    EXPECT_EQ(groups[2].entries[1].avatar, "");
    // The drawable rows: a heading per section, then its entries.
    EXPECT_EQ(controller.rows()->count(), 2 + 2 + 3);
}

// A good answer that lists nothing means the member has no contacts, so the old rows must go. This
// is the opposite of a failed answer, and the three sections remain even though they are empty.
TEST_F(ContactControllerTest, ANoneAnswerEmptiesTheMembersRows)
{
    seedOldRows();
    community.friendLinks.clear();
    community.rooms.clear();
    ContactController controller;
    run(controller.syncFromServer());
    EXPECT_EQ(controller.error(), "");
    EXPECT_TRUE(storedFriends().isEmpty());
    EXPECT_TRUE(storedRooms().isEmpty());
    ASSERT_EQ(controller.groups().size(), 3);
}

struct FailedAnswer {
    const char* name;
    bool roomsFail; // else the friends query fails after the rooms query succeeded
    StandinReply reply;
};

// When the friends query fails, the rooms were already answered well, yet "oldroom" must stay:
// nothing may be written until both answers are in. The 500 case carries a body with a true
// result, so the status has to count before the body.
TEST_F(ContactControllerTest, AFailedAnswerKeepsTheRows)
{
    const std::vector<FailedAnswer> cases = {
        {"html", true, StandinReply::bytes("<html><body>Bad gateway</body></html>", "text/html")},
        {"blank", true, StandinReply::text("")},
        {"list", false, StandinReply::json("[]")},
        {"broken", false, StandinReply::json(R"({"result":"true","friends":)")},
        {"status500", true, StandinReply::withStatus(500, R"({"result":"true"})")},
        {"drop", false, StandinReply::drop()},
    };
    seedOldRows();
    for (const FailedAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        server.onServlet(c.roomsFail ? QStringLiteral("chat") : QStringLiteral("user"),
                         [&c](const StandinRequest&) { return c.reply; });
        // A new controller for each case starts with no error left over from the one before.
        ContactController controller;
        run(controller.syncFromServer());
        EXPECT_NE(controller.error(), "");
        EXPECT_EQ(storedFriends(), QStringList{"zed=Zed"});
        EXPECT_EQ(storedRooms(), QStringList{"oldroom"});
        // Puts the community's own handlers back, so that the next case has only its own failure.
        community.serve(server);
    }
}

TEST_F(ContactControllerTest, AStallingServerEndsInAnErrorAtTheTimeOut)
{
    seedOldRows();
    server.onServlet(QStringLiteral("user"), [](const StandinRequest&) { return StandinReply::stall(); });
    ContactController controller;
    // The task runs to its first suspension when called, so the requests go out before it is
    // awaited.
    QCoro::Task<> sync = controller.syncFromServer();
    // Both requests must have arrived before the clock moves; otherwise the friends query would
    // start its time-out after the jump and never reach it.
    ASSERT_TRUE(server.waitForRequests(2));
    clock.advance(ApiClient::kReceiveTimeoutMs + 1);
    run(std::move(sync));
    EXPECT_NE(controller.error(), "");
    EXPECT_EQ(storedFriends(), QStringList{"zed=Zed"});
    EXPECT_EQ(storedRooms(), QStringList{"oldroom"});
}

// The trigger lives in the database file and so also fires for the store's own connection. It
// refuses carol's row only, which breaks the write part-way; the old rows survive only if the
// deletes and earlier inserts are rolled back together.
TEST_F(ContactControllerTest, AStatementFailingMidTransactionKeepsTheRows)
{
    seedOldRows();
    Database raw = await(Database::open(dao.fileName()));
    await(raw.execute(QStringLiteral("CREATE TRIGGER refuse_carol BEFORE INSERT ON friend WHEN NEW.friend = 'carol' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The second connection is closed so that it can't hold a lock during the sync.
    run(raw.close());

    ContactController controller;
    run(controller.syncFromServer());
    EXPECT_TRUE(controller.error().contains(QStringLiteral("refused"))) << controller.error().toStdString();
    EXPECT_EQ(storedFriends(), QStringList{"zed=Zed"});
    EXPECT_EQ(storedRooms(), QStringList{"oldroom"});
}

// The account name changes while the friends query is being answered, so the answers belong to
// alice but the current member is mallory. The sync must then write for neither, and this is no
// error.
TEST_F(ContactControllerTest, ASyncWritesNothingOnceTheMemberChanged)
{
    seedOldRows();
    community.whileAnswering = [](const StandinRequest& request) {
        if (request.queryValue(QStringLiteral("type")) == QLatin1String("getFriends"))
            spawn(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kUserName), QStringLiteral("mallory")), "switch");
    };
    ContactController controller;
    run(controller.syncFromServer());
    EXPECT_EQ(controller.error(), "");
    EXPECT_EQ(storedFriends(), QStringList{"zed=Zed"});
    EXPECT_EQ(storedRooms(), QStringList{"oldroom"});
    EXPECT_TRUE(friendsOf(QStringLiteral("mallory")).isEmpty());
}

// All three calls are made before any is awaited, so the later two find a sync running and must
// wait for it. One rooms request shows that they started none of their own.
TEST_F(ContactControllerTest, OverlappingSyncsAndRefreshJoinTheRunningOne)
{
    ContactController controller;
    QCoro::Task<> first = controller.syncFromServer();
    QCoro::Task<> second = controller.syncFromServer();
    QCoro::Task<> pulled = controller.refresh();
    run(std::move(pulled));
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(server.requestsTo(kRooms).size(), 1);
    EXPECT_EQ(names(controller.groups()[2]), (QStringList{"Bob", "Carol C"}));

    // A sync asked after the end starts afresh.
    run(controller.refresh());
    EXPECT_EQ(server.requestsTo(kRooms).size(), 2);
}

TEST_F(ContactControllerTest, EnsureLoadedShowsLocalRowsOnceAndSyncs)
{
    seedOldRows();
    ContactController controller;
    run(controller.ensureLoaded());
    EXPECT_EQ(controller.loadedUser(), std::optional<QString>(QStringLiteral("alice")));
    // ensureLoaded ends with the local rows in place while the sync is still under way, so the old
    // friend is visible first.
    EXPECT_EQ(ids(controller.groups()[2]), QStringList{"zed"});
    ASSERT_TRUE(waitUntil([&] { return ids(controller.groups()[2]) == QStringList{"bob", "carol"}; }));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kRooms).size() == 1; }));
    // With the same user already loaded, a second call has to leave the request count at 1.
    run(controller.ensureLoaded());
    EXPECT_EQ(server.requestsTo(kRooms).size(), 1);
}

TEST_F(ContactControllerTest, AnAvatarPushChangesTheFriendOnlyAndIsRemembered)
{
    ContactController controller;
    run(controller.syncFromServer());
    const QList<ContactGroup> before = controller.groups();
    // Three pushes: a friend, a user in no section, and a name that belongs to a room. Only the
    // friend's entry may change.
    UserAvatarBus::instance().publish(QStringLiteral("carol"), QStringLiteral("/a/carol2.jpg"));
    UserAvatarBus::instance().publish(QStringLiteral("stranger"), QStringLiteral("/a/s.jpg"));
    UserAvatarBus::instance().publish(QStringLiteral("hall"), QStringLiteral("/a/h.jpg"));
    const QList<ContactGroup> after = controller.groups();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2].entries[0], before[2].entries[0]);
    EXPECT_EQ(after[2].entries[1].avatar, "/a/carol2.jpg");
    // The stranger has no entry to update, but the avatar is kept and can be looked up by name.
    EXPECT_EQ(controller.avatarOf(QStringLiteral("stranger")), "/a/s.jpg");
}

} // namespace
