/*
 * Checks the contact store and the records it saves, using a real database file for each account.
 * The fixture sets the account, opens the shared store and closes it again; tests then save rows
 * through it and read them back by owner. Several tests rely on a save replacing the row with the
 * same key, which also changes the order of reading. The last two work on the records alone,
 * without a store.
 */
#include "features/contacts/contact_dao.h"

#include "support/account_fixture.h"
#include "support/run_task.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

template <typename T>
T await(QCoro::Task<T> task)
{
    auto result = runTask(std::move(task));
    EXPECT_TRUE(result.has_value());
    return result.value_or(T{});
}

void run(QCoro::Task<> task) { ASSERT_TRUE(runVoidTask(std::move(task))); }

// The name is the upper-cased user, so a mix-up of the two columns shows, and the other fields get
// values that are not defaults so that comparing whole records means something.
Friend friendOf(const QString& id, const QString& owner, const QString& other, qint64 hidden = 0)
{
    Friend f;
    f.friendId = id;
    f.username = owner;
    f.friendUser = other;
    f.friendName = other.toUpper();
    f.hideFriend = hidden;
    f.seeAbo = 1;
    f.createTime = QStringLiteral("2024-01-02 03:04:05");
    return f;
}

// `owner` goes into `whos`, which is the column rooms are read by.
Room roomOf(const QString& name, const QString& owner, qint64 chatType)
{
    Room r;
    r.roomName = name;
    r.whos = owner;
    r.chatType = chatType;
    r.members = QStringLiteral("alice,bob");
    r.nickname = QStringLiteral("Room ") + name;
    return r;
}

struct ContactDaoTest : ::testing::Test {
    AccountFixture account;
    ContactDao& dao = ContactDao::instance();

    void SetUp() override
    {
        account.setAccount(QStringLiteral("alice"));
        run(dao.open());
    }
    // Other stores' tests in this program count open connections.
    void TearDown() override { run(dao.close()); }
};

} // namespace

// A plain TEST, because the fixture would open the store before the body runs. The file name
// serves as the sign of an earlier open, in which case the error can no longer be provoked.
TEST(ContactDaoStateTest, UseBeforeOpenIsAStateError)
{
    // The process-wide store has not been opened in this program before this test runs first.
    ContactDao& dao = ContactDao::instance();
    if (!dao.fileName().isEmpty())
        GTEST_SKIP() << "store already opened by an earlier test";
    // Caught by hand instead of with EXPECT_THROW, since the message is checked as well as the
    // type.
    try {
        runTask(dao.getFriends(QStringLiteral("alice")));
        FAIL() << "expected a state error";
    } catch (const ContactDaoNotOpen& e) {
        EXPECT_STREQ(e.what(), "ContactDao 未初始化，请先调用 open()");
    }
}

TEST_F(ContactDaoTest, HiddenFriendsCountAsFriendsButAreNotListed)
{
    run(dao.saveFriend(friendOf("1", "alice", "bob")));
    run(dao.saveFriend(friendOf("2", "alice", "carol", 1)));
    run(dao.saveFriend(friendOf("3", "zed", "bob")));

    const QList<Friend> friends = await(dao.getFriends(QStringLiteral("alice")));
    ASSERT_EQ(friends.size(), 1);
    EXPECT_EQ(friends.first(), friendOf("1", "alice", "bob"));
    // carol is saved as hidden: missing from the list above, yet still a friend here, so a hidden
    // friend must not be treated as a stranger.
    EXPECT_TRUE(await(dao.isMyFriend(QStringLiteral("alice"), QStringLiteral("carol"))));
    EXPECT_FALSE(await(dao.isMyFriend(QStringLiteral("alice"), QStringLiteral("dave"))));
    // The ids cover all owners and hidden rows too, including zed's "3".
    EXPECT_EQ(await(dao.getAllFriendIds()), (QStringList{"1", "2", "3"}));
}

// The row is keyed by friend id and a save is delete plus insert, so order follows the latest
// save: after 1, 2, 1 the list reads 2, 1. Code that saves a friend again only to update it also
// moves it.
TEST_F(ContactDaoTest, SavingAFriendAgainMovesItToTheEnd)
{
    run(dao.saveFriend(friendOf("1", "alice", "bob")));
    run(dao.saveFriend(friendOf("2", "alice", "carol")));
    run(dao.saveFriend(friendOf("1", "alice", "bob").copyWith(QStringLiteral("Bobby"))));
    const QList<Friend> friends = await(dao.getFriends(QStringLiteral("alice")));
    ASSERT_EQ(friends.size(), 2);
    EXPECT_EQ(friends[0].friendId, QStringLiteral("2"));
    EXPECT_EQ(friends[1].friendName, QStringLiteral("Bobby"));

    run(dao.deleteFriendById(QStringLiteral("2")));
    // Clearing another owner's friends must leave alice's row "1" alone.
    run(dao.clearFriends(QStringLiteral("zed")));
    EXPECT_EQ(await(dao.getAllFriendIds()), QStringList{"1"});
}

// Chat type 1 is read as a group room and 2 as a center room. A room is looked up by name and
// owner together, so zed does not find alice's room.
TEST_F(ContactDaoTest, RoomsAreReadByOwnerAndAReplacedRoomTakesEveryColumn)
{
    run(dao.saveRoom(roomOf("g1group", "alice", 1)));
    run(dao.saveRoom(roomOf("c1center", "alice", 2)));
    run(dao.saveRoom(roomOf("other", "zed", 1)));

    EXPECT_EQ(await(dao.getAllRooms(QStringLiteral("alice"))).size(), 2);
    ASSERT_EQ(await(dao.getAllGroupRooms(QStringLiteral("alice"))).size(), 1);
    EXPECT_EQ(await(dao.getAllCenterRooms(QStringLiteral("alice"))).first().roomName, QStringLiteral("c1center"));
    EXPECT_FALSE(await(dao.getRoom(QStringLiteral("g1group"), QStringLiteral("zed"))).has_value());

    // The key is the name alone: another owner's save replaces the row, all columns.
    Room replaced = roomOf("g1group", "zed", 0);
    // These fields were unset in the first save, so equality below shows that the new values were
    // written too.
    replaced.closeChat = 1;
    replaced.canChat = QStringLiteral("bob");
    run(dao.saveRoom(replaced));
    EXPECT_FALSE(await(dao.getRoom(QStringLiteral("g1group"), QStringLiteral("alice"))).has_value());
    EXPECT_EQ(await(dao.getRoom(QStringLiteral("g1group"), QStringLiteral("zed"))), std::optional<Room>(replaced));

    // After the replacement alice still owns "c1center", so this clear has a row to remove.
    run(dao.clearRooms(QStringLiteral("alice")));
    EXPECT_TRUE(await(dao.getAllRooms(QStringLiteral("alice"))).isEmpty());
}

TEST_F(ContactDaoTest, AnotherAccountOpensItsOwnFile)
{
    const QString first = dao.fileName();
    run(dao.saveFriend(friendOf("1", "alice", "bob")));
    // Opening again for the same account must keep the same file, so callers may repeat open()
    // without harm.
    run(dao.open());
    EXPECT_EQ(dao.fileName(), first);

    account.setAccount(QStringLiteral("bob"), QStringLiteral("Canada"));
    // A changed account takes effect at the next open(), not at setAccount. The new file starts
    // empty, and alice's row must not show through.
    run(dao.open());
    EXPECT_NE(dao.fileName(), first);
    EXPECT_TRUE(dao.fileName().startsWith(QStringLiteral("skelby_bob_")));
    EXPECT_TRUE(await(dao.getAllFriendIds()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(account.dbFile(QStringLiteral("tavenor_alice_contact.db"))));
}

TEST(RoomTest, MemberNamesAreTrimmedWithoutEmptyPieces)
{
    Room r;
    // The commas cut this into four pieces, two of them blank; the blank ones are dropped and the
    // others trimmed.
    r.members = QStringLiteral(" ann, , bob,");
    EXPECT_EQ(r.memberNames(), (QStringList{"ann", "bob"}));
}

TEST(ContactRecordsTest, IntegerColumnsReadLeniently)
{
    struct Case {
        QVariant value;
        qint64 expected;
    };
    // Text is trimmed before reading and falls back to 0 when it is no number, as does null; the
    // double 2.9 is cut to 2, not rounded to 3.
    const QList<Case> cases = {{QVariant(QStringLiteral(" 1 ")), 1},
                               {QVariant(QStringLiteral("x")), 0},
                               {QVariant(), 0},
                               {QVariant(2.9), 2},
                               {QVariant(true), 1}};
    for (const Case& c : cases) {
        // Most columns are missing from this map and the name is null; both must give defaults,
        // not an error.
        const Room r =
            Room::fromDb({{QStringLiteral("close_chat"), c.value}, {QStringLiteral("roomName"), QVariant()}});
        EXPECT_EQ(r.closeChat, c.expected) << c.value.toString().toStdString();
        EXPECT_TRUE(r.roomName.isEmpty());
        const Friend f = Friend::fromDb({{QStringLiteral("hide_friend"), c.value}});
        EXPECT_EQ(f.hideFriend, c.expected);
    }
    // Round trip keeps every field.
    Room full = roomOf("r", "alice", 2);
    full.editTime = QStringLiteral("e");
    EXPECT_EQ(Room::fromDb(full.toDb()), full);
    // These sizes pin the number of columns written, so adding or removing one in toDb means
    // changing them here too.
    EXPECT_EQ(full.toDb().size(), 14);
    EXPECT_EQ(friendOf("1", "a", "b").toDb().size(), 18);
}
