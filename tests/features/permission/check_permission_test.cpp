/*
 * Checks the permission rules, both on in-memory stores and on the real contact and chat stores,
 * and the refresh that fetches the account's own records. A test saves users and switches through
 * UserDao, runs a check to its end with ask(), and compares the answer with a column of its table.
 * Each table is asked again after the stored records change, ending with role 10, so the order of
 * saving and asking matters. The refresh keeps static state, namely the last run per member and
 * the run in flight, which SetUp clears; a refresh that succeeds raises PermissionVersion.
 */
#include "features/permission/check_permission.h"

#include "core/storage/app_prefs.h"
#include "features/chat/chat_msg_dao.h"
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/login/self_records_source.h"
#include "features/permission/permission_stores.h"
#include "features/permission/permission_version.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using Check = std::function<QCoro::Task<bool>()>;

// Answers room, friend and conversation questions from plain tables, without suspending. The three
// values of a room row are its members, its closed flag and the comma-separated names that may
// still chat when it is closed.
struct FakeStores : PermissionStores {
    std::map<QString, RoomInfo> rooms; // by room name; owner must be "me"
    std::set<QString> friends;
    std::set<QString> conversations;

    QCoro::Task<std::optional<RoomInfo>> getRoom(QString roomName, QString owner) override
    {
        auto it = rooms.find(roomName);
        if (owner != "me" || it == rooms.end())
            co_return std::nullopt;
        // A copy: co_return moves from what it is given, and the table must keep its rows.
        std::optional<RoomInfo> room = it->second;
        co_return room;
    }
    QCoro::Task<bool> isMyFriend(QString me, QString peer) override { co_return me == "me" && friends.count(peer); }
    QCoro::Task<> openChatStore() override { co_return; }
    QCoro::Task<bool> hasConversation(QString chatName) override { co_return conversations.count(chatName) > 0; }
};

struct PermissionTest : ::testing::Test {
    FakeClock clock;
    AccountFixture account;
    // Borrowed: PermissionStores owns the object once it is installed, so this pointer must not be
    // used after another install().
    FakeStores* stores = nullptr;

    void SetUp() override
    {
        account.setAccount("me");
        auto owned = std::make_unique<FakeStores>();
        stores = owned.get();
        PermissionStores::install(std::move(owned));
        // The refresh state is static and outlives a test; left over, it could make the next
        // test's first refresh count as too early and skip its fetch.
        CheckPermission::resetRefreshState();
    }
    void TearDown() override
    {
        PermissionStores::install(nullptr);
        // TearDown runs before the fixture's members are destroyed, so the account is still set up
        // while the user store closes.
        runVoidTask(UserDao::instance().close());
    }

    // Arguments left out are written as 0, so saveUser("me", 10) after saveUser("me", 3, 1) also
    // takes the lock away.
    void saveUser(const QString& name, qint64 roleid = 0, qint64 locked = 0)
    {
        User user;
        user.username = name;
        user.roleid = roleid;
        user.locked = locked;
        runVoidTask(UserDao::instance().saveUser(user));
    }
    // Starts from a default record on each call, so switches set by an earlier call are not
    // carried into this one.
    void savePerm(const QString& name, std::function<void(UserPerm&)> edit)
    {
        UserPerm perm;
        perm.username = name;
        edit(perm);
        runVoidTask(UserDao::instance().saveUserPerm(perm));
    }
    bool ask(QCoro::Task<bool> task) { return runTask(std::move(task)).value(); }
};

// Every simple rule for a member without records, a member with some switches and an administrator.
TEST_F(PermissionTest, SimpleRules)
{
    // The three flags are the expected answers at three stages: nothing saved, a member with some
    // switches set, and role 10.
    struct Row {
        const char* name;
        std::function<QCoro::Task<bool>()> check;
        bool uncached, member, admin;
    };
    // Of the three types asked, only 24 passes for the member, whose sendVideo is 1. "TTDAddteam"
    // differs from a known name by one small letter and so counts as unknown, which role 10 alone
    // may do. The "locked" row asks for a state rather than a right, so its yes belongs to the
    // locked member.
    const std::vector<Row> table = {
        {"send picture", [] { return CheckPermission::checkCanSend(24); }, false, true, true},
        {"send lecture", [] { return CheckPermission::checkCanSend(25); }, false, false, true},
        {"send other type", [] { return CheckPermission::checkCanSend(1); }, false, false, true},
        {"save", [] { return CheckPermission::checkCanSave(); }, false, false, true},
        {"change abo", [] { return CheckPermission::checkCanChangeABO(); }, false, true, true},
        {"change server", [] { return CheckPermission::checkCanChangeServer(); }, false, false, true},
        {"read book", [] { return CheckPermission::checkCanReadBook(); }, false, true, true},
        {"todo add", [] { return CheckPermission::checkTeamTodo("TTDAddTeam"); }, false, true, true},
        {"todo rename", [] { return CheckPermission::checkTeamTodo("TTDRenameTeam"); }, false, false, true},
        {"todo delete", [] { return CheckPermission::checkTeamTodo("TTDDeleteTeam"); }, false, true, true},
        {"todo share user", [] { return CheckPermission::checkTeamTodo("TTDShareUser"); }, false, false, true},
        {"todo share group", [] { return CheckPermission::checkTeamTodo("TTDShareGroup"); }, false, true, true},
        {"todo unknown", [] { return CheckPermission::checkTeamTodo("TTDAddteam"); }, false, false, true},
        {"locked", [] { return CheckPermission::isSelfLocked(); }, false, true, false},
    };
    // Takes a pointer to one of the flags, so the same rows serve each stage; the trace names the
    // stage and the row that failed.
    auto column = [&](bool Row::*expected, const char* who) {
        for (const Row& row : table) {
            SCOPED_TRACE(std::string(who) + ": " + row.name);
            EXPECT_EQ(ask(row.check()), row.*expected);
        }
    };
    // Must run before the first save: with no record to go by, each answer is no.
    column(&Row::uncached, "uncached");

    saveUser("me", 3, 1);
    // Only exactly 1 counts as set.
    savePerm("me", [](UserPerm& p) {
        p.sendVideo = 1;
        p.sendLecture = 2;
        p.canSave = -1;
        p.canChangeOtherAbo = 1;
        p.canChangeServer = 0;
        p.canReadBook = 1;
        p.canAddTtd = 1;
        // This 10 is a switch value, not the role, and reads as no.
        p.canRenameTtd = 10;
        p.canDelTtd = 1;
        p.canShareGroupTtd = 1;
    });
    column(&Row::member, "member");

    saveUser("me", 10);
    // Blank switches, so that each yes in the admin column comes from the role.
    savePerm("me", [](UserPerm&) {});
    column(&Row::admin, "admin");
}

// This rule takes the record and the role as arguments and needs nothing saved. One sharing switch
// does not open the other, and role 10 passes even with a name that no rule knows.
TEST_F(PermissionTest, TeamTodoRuleOnAGivenRecord)
{
    UserPerm perm;
    perm.canShareUserTtd = 1;
    EXPECT_TRUE(CheckPermission::canTeamTodoOf(perm, "TTDShareUser", 0));
    EXPECT_FALSE(CheckPermission::canTeamTodoOf(perm, "TTDShareGroup", 0));
    EXPECT_TRUE(CheckPermission::canTeamTodoOf(perm, "anything", 10));
}

TEST_F(PermissionTest, ChatRules)
{
    saveUser("me");
    stores->rooms["open_group"] = {"", 0, ""};
    // The list is split at commas without trimming and compared with case, giving "bob", "me " and
    // "Me", none of which is "me".
    stores->rooms["closed_group"] = {"", 1, "bob,me ,Me"};
    stores->rooms["closed_center"] = {"", 1, "bob,me"};
    stores->friends = {"friend"};
    stores->conversations = {"talker"};
    // A friend as well, which shows that closeAll outweighs both friendship and the singleChat
    // switch; only role 10 gets past it.
    savePerm("shut", [](UserPerm& p) { p.closeAll = 1; });
    stores->friends.insert("shut");

    struct Row {
        QString chat;
        bool member, singleChat, admin;
    };
    // A room without a record counts as open, so "unknown_group" passes. "stranger" is neither
    // friend nor conversation and needs singleChat, a switch that opens neither a closed room nor
    // a member with closeAll.
    const std::vector<Row> table = {
        {"unknown_group", true, true, true},  {"open_group", true, true, true},
        {"closed_group", false, false, true}, // "me " is not "me"
        {"closed_center", true, true, true},  {"friend", true, true, true},
        {"talker", true, true, true},         {"stranger", false, true, true},
        {"shut", false, false, true},
    };
    auto column = [&](bool Row::*expected, const char* who) {
        for (const Row& row : table) {
            SCOPED_TRACE(std::string(who) + ": " + row.chat.toStdString());
            EXPECT_EQ(ask(CheckPermission::checkCanChat(row.chat)), row.*expected);
        }
    };
    column(&Row::member, "member");
    savePerm("me", [](UserPerm& p) { p.singleChat = 1; });
    column(&Row::singleChat, "single chat");
    saveUser("me", 10);
    column(&Row::admin, "admin");
}

TEST_F(PermissionTest, SeeRules)
{
    saveUser("me");
    savePerm("me", [](UserPerm& p) {
        // seeRoom names rooms, while seeUser mixes rooms and members. "ghost_room" has no row in
        // the stores, so the search has to go on past it to reach "my_group".
        p.seeRoom = "team_group";
        p.seeUser = "ghost_room,my_group,direct";
    });
    // Makes "peer" visible one-to-one: seeUser names this room, and the room lists "peer".
    stores->rooms["my_group"] = {"x,peer", 0, ""};
    stores->rooms["team_group"] = {"roomonly", 0, ""};
    // Each of these members closes something different. closeAllAbo hides "goal" and "wisdom" but
    // not "info" or "story"; closeStory hides "story" but not "story_note"; closeInfo leaves
    // "happy" open; closeAll hides "info" as well.
    savePerm("peer", [](UserPerm& p) { p.closeAllAbo = 1; });
    savePerm("direct", [](UserPerm& p) { p.closeStory = 1; });
    savePerm("shut", [](UserPerm& p) { p.closeAll = 1; });
    savePerm("infoless", [](UserPerm& p) { p.closeInfo = 1; });

    struct Row {
        QString chat, user, plate;
        bool member, admin;
    };
    // A row passes when the member can be reached and the plate is not closed. "peer" is refused
    // in "other_group" because seeRoom lacks that room and seeUser lacks "peer" itself; the way
    // through "my_group" counts only one-to-one. "direct" passes there, being in seeUser by name.
    // A plate with an unknown name is refused even for a member who can be reached.
    const std::vector<Row> table = {
        // Room chats: my see_room lists the room, or my see_user lists the member.
        {"team_group", "peer", "info", true, true},
        {"team_group", "peer", "goal", false, true},
        {"team_group", "peer", "story", true, true},
        {"team_group", "infoless", "info", false, true},
        {"team_group", "infoless", "happy", true, true},
        {"other_group", "peer", "info", false, true},
        {"other_group", "direct", "info", true, true},
        {"team_group", "shut", "info", false, true},
        // One-to-one: through a room of my see_user list, or the member itself in it.
        {"peer", "peer", "info", true, true},
        {"peer", "peer", "wisdom", false, true},
        {"direct", "direct", "story", false, true},
        {"direct", "direct", "story_note", true, true},
        {"direct", "direct", "unknown", false, true},
        {"roomonly", "roomonly", "info", false, true}, // only see_room names the room
        {"stranger", "stranger", "info", false, true},
    };
    auto column = [&](bool Row::*expected, const char* who) {
        for (const Row& row : table) {
            SCOPED_TRACE(std::string(who) + ": " + row.chat.toStdString() + "/" + row.user.toStdString() + "/" +
                         row.plate.toStdString());
            EXPECT_EQ(ask(CheckPermission::checkCanSee(row.chat, row.user, row.plate)), row.*expected);
        }
    };
    column(&Row::member, "member");
    // Role 10 sees the closed plates, the unknown one and the strangers too.
    saveUser("me", 10);
    column(&Row::admin, "admin");
}

// Sets the flag only once the refresh has returned normally, so an exception leaves it false. The
// flag belongs to the caller and must outlive the coroutine.
QCoro::Task<> refreshThenMark(qint64 interval, SelfRecordsSource::Fetch fetch, bool* done)
{
    co_await CheckPermission::refreshSelfPerm(interval, std::move(fetch));
    *done = true;
}

// Replaces the profile call with a counted fetch that can wait on the fake clock or fail once.
// Calls are counted before the wait, so a fetch still in flight shows in calls.
struct RefreshTest : PermissionTest {
    int calls = 0;
    bool failNext = false;
    bool hold = false;

    void SetUp() override { PermissionTest::SetUp(); }
    SelfRecordsSource::Fetch fetch = [this](QString) -> QCoro::Task<> {
        ++calls;
        if (hold)
            co_await clock.sleep(1000);
        if (failNext) {
            // Cleared before the throw, so only one fetch fails and the next succeeds.
            failNext = false;
            throw std::runtime_error("profile answer without username");
        }
    };
    void refresh(qint64 interval = CheckPermission::kDefaultRefreshIntervalMs)
    {
        // A failed ASSERT leaves this helper only, not the test that called it.
        ASSERT_TRUE(runVoidTask(CheckPermission::refreshSelfPerm(interval, fetch)));
    }
};

TEST_F(RefreshTest, IntervalsAndFailures)
{
    QSignalSpy raised(&PermissionVersion::instance(), &PermissionVersion::changed);
    refresh();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(raised.count(), 1);
    // 2000 ms after the first refresh is still inside the 3000 ms asked for, so nothing is
    // fetched; another 2000 ms makes 4000, and the next call fetches.
    clock.advance(2000);
    refresh(3000);
    EXPECT_EQ(calls, 1);
    clock.advance(2000);
    refresh(3000);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(raised.count(), 2);

    // A failure moves nothing, so the next call refreshes at once.
    clock.advance(60'000);
    failNext = true;
    refresh();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(raised.count(), 2);
    refresh();
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(raised.count(), 3);

    // The interval is kept per member.
    account.setAccount("other");
    // The clock has not moved since the last success, but "other" has no refresh of its own yet,
    // so this one fetches.
    refresh();
    EXPECT_EQ(calls, 5);

    account.setAccount("");
    // Without an account there is nobody to refresh, and the fetch is not called.
    refresh();
    EXPECT_EQ(calls, 5);
}

TEST_F(RefreshTest, LaterCallersShareTheRefreshInFlight)
{
    hold = true;
    QSignalSpy raised(&PermissionVersion::instance(), &PermissionVersion::changed);
    bool firstDone = false, secondDone = false;
    auto first = refreshThenMark(CheckPermission::kDefaultRefreshIntervalMs, fetch, &firstDone);
    // An interval of 0 would permit a fetch at once, so calls staying at 1 shows that this caller
    // joined the running refresh.
    auto second = refreshThenMark(0, fetch, &secondDone);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(secondDone);
    // Ends the fetch's 1000 ms sleep; both callers then finish on one fetch and one raise of the
    // version.
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstDone);
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(raised.count(), 1);
}

// Two refreshes ending in one pass of the event loop (a reset while one was out): the caller that waited resumes
// once, and nothing is left to resume it again after its frame is gone.
TEST_F(RefreshTest, TwoRefreshesEndingTogetherResumeTheWaiterOnce)
{
    PauseGate gate;
    gate.close();
    const SelfRecordsSource::Fetch held = [&gate](QString) -> QCoro::Task<> { co_await gate.pass(); };
    bool staleDone = false, waiterDone = false, freshDone = false;
    auto stale = refreshThenMark(CheckPermission::kDefaultRefreshIntervalMs, held, &staleDone);
    auto waiter = refreshThenMark(CheckPermission::kDefaultRefreshIntervalMs, held, &waiterDone);
    // Forgets the refresh in flight, so the next caller starts its own fetch instead of joining
    // the first.
    CheckPermission::resetRefreshState();
    auto fresh = refreshThenMark(CheckPermission::kDefaultRefreshIntervalMs, held, &freshDone);
    // Two fetches are at the gate, the stale and the fresh one; the waiter joined the stale
    // refresh and made none.
    ASSERT_EQ(gate.held(), 2);
    gate.open();
    // Several passes, since a caller that waits on another refresh may resume later than the
    // refresh itself.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(staleDone);
    EXPECT_TRUE(waiterDone);
    EXPECT_TRUE(freshDone);
}

// The rules on the real contact store.
TEST_F(PermissionTest, ChatRulesOnTheContactStore)
{
    // Puts the real stores back in place of the fake, so stores must not be used in this test.
    PermissionStores::install(nullptr);
    saveUser("me");
    ContactDao& contacts = ContactDao::instance();
    runVoidTask(contacts.open());
    Room closed;
    closed.roomName = "closed_group";
    closed.whos = "me";
    closed.closeChat = 1;
    // The account owns this row but is not on the list, so the closed room refuses it.
    // "other_group" below is not saved at all and counts as open.
    closed.canChat = "bob";
    runVoidTask(contacts.saveRoom(closed));
    Friend link;
    link.friendId = "f1";
    link.username = "me";
    link.friendUser = "pal";
    runVoidTask(contacts.saveFriend(link));
    ChatMsgDao& chats = ChatMsgDao::instance();
    runVoidTask(chats.open());
    ChatMessage said;
    said.messageId = "m1";
    // One saved message under this chat name is enough to count as a conversation.
    said.chatName = "talker";
    said.sender = "talker";
    said.whos = "me";
    said.msg = "hello";
    runVoidTask(chats.saveMessage(said));

    EXPECT_FALSE(ask(CheckPermission::checkCanChat("closed_group")));
    EXPECT_TRUE(ask(CheckPermission::checkCanChat("other_group")));
    EXPECT_TRUE(ask(CheckPermission::checkCanChat("pal")));
    EXPECT_TRUE(ask(CheckPermission::checkCanChat("talker")));
    EXPECT_FALSE(ask(CheckPermission::checkCanChat("stranger")));
    runVoidTask(contacts.close());
}

// The profile call behind the refresh: an answer without a user name is a failed refresh.
TEST_F(PermissionTest, RefreshFromTheProfileCall)
{
    CheckPermission::resetRefreshState();
    StandinServer server;
    ASSERT_TRUE(server.isListening());
    runVoidTask(AppPrefs::setServerHost(server.host()));
    QByteArray body = R"({"nickname":"Me","can_save":1})";
    // Holds body by reference, so assigning a new text below changes the next reply.
    server.onServlet("user", [&body](const StandinRequest&) { return StandinReply::json(body); });
    QSignalSpy raised(&PermissionVersion::instance(), &PermissionVersion::changed);

    runVoidTask(CheckPermission::refreshSelfPerm());
    EXPECT_EQ(raised.count(), 0);
    // The answer carried can_save 1, but without a user name none of it is stored.
    EXPECT_FALSE(ask(CheckPermission::checkCanSave()));

    body = R"({"username":"me","roleid":0,"can_save":1})";
    // Goes out at once although no time was let pass, because the failed refresh did not start the
    // interval; hence two requests and one raise.
    runVoidTask(CheckPermission::refreshSelfPerm());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(raised.count(), 1);
    EXPECT_TRUE(ask(CheckPermission::checkCanSave()));
}

} // namespace
