/*
 * Runs ChatPageState without any QML over real chat and contact stores in a temporary directory,
 * while permissions, member records and rooms come from coroutines that read the fixture's fields.
 * A test saves messages, builds a page from services(), drives it with calls such as load() or
 * start(), and checks its lists, counters and signals. Several callbacks also note what they were
 * asked, so a test can show that a call was made once, in order or not at all. Work the page
 * carries on by itself is awaited with waitUntil before it is checked.
 */
#include "features/chat/chat_msg_dao.h"
#include "features/chat/chat_page_state.h"
#include "features/contacts/contact_dao.h"

#include "core/state/user_score_bus.h"
#include "core/storage/database_factory.h"

#include "chat_test_account.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/kept_fake.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Start of the fake clock and base of the message times. Tests add small millisecond offsets, so
// the order of createTime is fixed by the test and not by the wall clock.
constexpr qint64 kStart = 1'700'000'000'000;

// The page over alice's real chat and contact stores; member records and permissions are scripted.
struct ChatPageStateTest : ::testing::Test {
    FakeClock clock{kStart};
    QTemporaryDir dir;
    // Optional so that it can be created in SetUp, after the account is set, and not together with
    // the fixture.
    std::optional<EnglishTexts> english;
    ChatMsgDao store;
    QHash<QString, User> users; // what userOf and the profile call know
    // Holds the kinds in the order they were asked, including those answered with no.
    QStringList askedKinds;
    bool canChat = true;
    QSet<QString> visibleKinds;
    QStringList refreshed;
    QList<Room> serverRooms;
    // Empty until a test assigns it. services() looks it up at the moment of the retry, so it may
    // be set late, but a retry with nothing assigned throws std::bad_function_call.
    std::function<QCoro::Task<bool>(ChatMessage)> retry;
    QStringList markedRead;

    void SetUp() override
    {
        setDatabasesPath(dir.path());
        useChatAccount(QStringLiteral("alice"));
        english.emplace();
        ASSERT_TRUE(runVoidTask(store.open()));
    }
    // Runs before the fixture's members are destroyed, so the databases are shut down while dir
    // and its files still exist.
    void TearDown() override { shutdownDatabases(); }

    // The callbacks capture this and read the fields when called, so a test can change an answer
    // between pages. In return, a page must not outlive the fixture.
    ChatPageServices services()
    {
        ChatPageServices s;
        s.messagesOf = [this](QString chatName) { return store.getMessages(chatName); };
        // The captures of a coroutine lambda live in the lambda object, not in the coroutine's
        // frame, so that object must outlast a suspended call. The capturing coroutines here go
        // through keptFake; checkCanSend captures nothing and goes in bare.
        s.checkCanChat = keptFake([this](QString) -> QCoro::Task<bool> { co_return canChat; });
        s.checkCanSend = [](int) -> QCoro::Task<bool> { co_return true; };
        s.checkCanSee = keptFake([this](QString, QString, QString kind) -> QCoro::Task<bool> {
            askedKinds << kind;
            co_return visibleKinds.contains(kind);
        });
        s.profileOf = keptFake([this](QString name) -> QCoro::Task<User> {
            // A throw inside a coroutine is kept in its task and comes out where the task is
            // awaited, so the page meets a missing member as a failed fetch.
            if (!users.contains(name))
                throw std::runtime_error("no such member");
            co_return users.value(name);
        });
        s.userOf = keptFake([this](QString name) -> QCoro::Task<std::optional<User>> {
            if (!users.contains(name))
                throw std::runtime_error("member fetch failed");
            co_return users.value(name);
        });
        s.refreshUser = keptFake([this](QString name) -> QCoro::Task<> {
            refreshed << name;
            co_return;
        });
        s.roomsFromWeb = keptFake([this]() -> QCoro::Task<QList<Room>> {
            const QList<Room> copy = serverRooms; // a member named in co_return would be moved from
            co_return copy;
        });
        // SetUp does not open this shared instance; a test that reads or writes contacts opens it
        // first.
        s.contacts = &ContactDao::instance();
        s.retryFailedMessage = [this](ChatMessage m) { return retry(std::move(m)); };
        // The name is noted first and the rows are then changed in the real store, so a later load
        // finds them read.
        s.markRead = keptFake([this](QString chatName) -> QCoro::Task<> {
            markedRead << chatName;
            co_await store.markConversationRead(chatName);
        });
        return s;
    }

    // Builds a received text in state 1, which is unread for a received row. Passing alice as the
    // sender does not make it her own message: the test must also set inOrOut to 1. A chat name
    // containing "group" gives chatType 1.
    ChatMessage incoming(const QString& id, qint64 at, const QString& sender = QStringLiteral("bob"),
                         const QString& chatName = QStringLiteral("bob"))
    {
        ChatMessage m;
        m.messageId = id;
        m.chatName = chatName;
        m.sender = sender;
        m.msgType = 1;
        m.msg = QStringLiteral("text ") + id;
        m.inOrOut = 0;
        m.state = 1;
        m.createTime = at;
        m.chatType = chatName.contains(QLatin1String("group")) ? 1 : 0;
        return m;
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
    // carries on.
    void save(const QList<ChatMessage>& messages) { ASSERT_TRUE(runVoidTask(store.saveChatMsgs(messages))); }

    static QStringList ids(ChatPageState& page)
    {
        QStringList out;
        for (const ChatMessage& m : page.messages()->messages())
            out << m.messageId;
        return out;
    }
};

// Each row tests one rule: 1 goes because its sender is blocked, 2 stays because it is alice's
// own, 3 goes for its empty body, 4 stays as a date row and 5 stays as an ordinary text. The chat
// bears the blocked name, so the rule must look at the sender.
TEST_F(ChatPageStateTest, LoadLeavesOutBlockedSendersAndEmptyBodiesButKeepsDatesAndOwnMessages)
{
    ChatMessage blockedIn = incoming("1", kStart + 1, "mallory", "mallory");
    ChatMessage ownToBlocked = incoming("2", kStart + 2, "alice", "mallory");
    ownToBlocked.inOrOut = 1;
    ChatMessage empty = incoming("3", kStart + 3, "mallory", "mallory");
    empty.msg.clear();
    // trent is not blocked, so the empty body alone can drop this row.
    empty.sender = QStringLiteral("trent");
    ChatMessage date = incoming("4", kStart + 4, "trent", "mallory");
    date.msgType = 0;
    date.msg.clear();
    ChatMessage kept = incoming("5", kStart + 5, "trent", "mallory");
    save({blockedIn, ownToBlocked, empty, date, kept});
    setBlocked({QStringLiteral("mallory")});

    ChatPageState page(services(), QStringLiteral("mallory"), QString());
    ASSERT_TRUE(runVoidTask(page.load()));
    EXPECT_EQ(ids(page), (QStringList{"2", "4", "5"}));
    setBlocked({});
}

TEST_F(ChatPageStateTest, OpensWithTheNewest100Of150OldestFirstAtTheEnd)
{
    QList<ChatMessage> many;
    // Ids run from 1000 to 1149 along with the times. The newest 100 leave out the first 50, so
    // the list must begin at 1050.
    for (int i = 0; i < 150; ++i)
        many << incoming(QString::number(1000 + i), kStart + i);
    save(many);
    ChatPageState page(services(), QStringLiteral("bob"), QString());
    QSignalSpy toEnd(&page, &ChatPageState::scrollToEnd);
    ASSERT_TRUE(runVoidTask(page.load()));
    ASSERT_EQ(page.messages()->count(), 100);
    EXPECT_EQ(ids(page).first(), "1050");
    EXPECT_EQ(ids(page).last(), "1149");
    EXPECT_EQ(toEnd.size(), 1);
    EXPECT_FALSE(page.arrowShown());
}

// In the second case the list holds 100 rows before and after the reload, so its growth is 0. All
// 100 rows now in it are newer than the last one seen, which gives a count of 100 and the badge
// "99+".
TEST_F(ChatPageStateTest, NewMessagesCountWhileAwayByTimeNotByTheListsGrowth)
{
    const struct {
        const char* name;
        int before;     // stored before the first load
        bool awayFirst; // away from the end before the first load
        int arriving;   // stored after it, then one reload
        int count;
        const char* badge;
    } cases[] = {
        {"away, three arrive", 5, false, 3, 3, "3"},
        {"away, 120 into a full list", 100, false, 120, 100, "99+"},
        {"first load never counts", 0, true, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString chat = QStringLiteral("peer") + QString::fromLatin1(c.name).left(5).remove(QLatin1Char(' '));
        QList<ChatMessage> first;
        for (int i = 0; i < c.before; ++i)
            first << incoming(QStringLiteral("%1-a%2").arg(chat).arg(i, 3, 10, QLatin1Char('0')), kStart + i, chat,
                              chat);
        if (!first.isEmpty())
            save(first);
        ChatPageState page(services(), chat, QString());
        if (c.awayFirst)
            page.setAtBottom(false);
        ASSERT_TRUE(runVoidTask(page.load()));
        page.setAtBottom(false);
        QList<ChatMessage> later;
        // These times start at kStart + 1000, past the first loop's latest possible kStart + 99,
        // so they count as newer than all its rows.
        for (int i = 0; i < c.arriving; ++i)
            later << incoming(QStringLiteral("%1-b%2").arg(chat).arg(i, 3, 10, QLatin1Char('0')), kStart + 1000 + i,
                              chat, chat);
        if (!later.isEmpty())
            save(later);
        ASSERT_TRUE(runVoidTask(page.load()));
        EXPECT_EQ(page.newCount(), c.count);
        EXPECT_EQ(page.newBadge(), QString::fromLatin1(c.badge));
        EXPECT_EQ(page.arrowShown(), c.count > 0);
        // Back within reach of the end: the count goes.
        page.setAtBottom(true);
        EXPECT_EQ(page.newCount(), 0);
        EXPECT_FALSE(page.arrowShown());
    }
}

TEST_F(ChatPageStateTest, MessagesArrivingAtTheEndAreReadAndScrolledUpOnlyOnceTheEndIsBack)
{
    // An outgoing row in state 1 is not unread, so the first load has nothing to mark even though
    // the state matches that of an unread received row.
    ChatMessage own = incoming("0", kStart, "alice");
    own.inOrOut = 1;
    save({own});
    ChatPageState page(services(), QStringLiteral("bob"), QString());
    ASSERT_TRUE(runVoidTask(page.load()));
    // Nothing unread: nothing to mark.
    EXPECT_TRUE(markedRead.isEmpty());

    save({incoming("1", kStart + 1)});
    ASSERT_TRUE(runVoidTask(page.load()));
    // Marking goes on after load() has finished, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return markedRead.size() == 1; }));
    EXPECT_EQ(markedRead.first(), "bob");
    ASSERT_TRUE(runVoidTask(page.load()));
    EXPECT_EQ(markedRead.size(), 1);

    // Scrolled up, the arrow counts them and they stay unread until the end is back in view.
    page.setAtBottom(false);
    save({incoming("2", kStart + 2), incoming("3", kStart + 3)});
    ASSERT_TRUE(runVoidTask(page.load()));
    EXPECT_EQ(page.newCount(), 2);
    EXPECT_EQ(markedRead.size(), 1);
    page.jumpToLatest();
    ASSERT_TRUE(waitUntil([&] { return markedRead.size() == 2; }));
    const QList<ChatMessage> stored = *runTask(store.getMessages(QStringLiteral("bob")));
    // Marking the chat read sets received rows to 0 and must leave alice's own row at 1.
    for (const ChatMessage& m : stored)
        EXPECT_EQ(m.state, m.inOrOut == 0 ? 0 : 1) << m.messageId.toStdString();
}

TEST_F(ChatPageStateTest, PermissionWalkAsksTheNineKindsInTurnUntilOneIsVisible)
{
    const struct {
        const char* chat;
        bool canChat;
        QStringList visible;
        bool canSee;
        int asked;
    } cases[] = {
        {"bob", true, {}, true, 0},   {"bob", false, {"info"}, true, 1}, {"bob", false, {"todo", "wisdom"}, true, 8},
        {"bob", false, {}, false, 9}, {"walkgroup", false, {}, true, 0},
    };
    for (const auto& c : cases) {
        canChat = c.canChat;
        visibleKinds = QSet<QString>(c.visible.begin(), c.visible.end());
        askedKinds.clear();
        ChatPageState page(services(), QString::fromLatin1(c.chat), QString());
        ASSERT_TRUE(runVoidTask(page.loadPermissions()));
        EXPECT_EQ(page.canChat(), c.canChat);
        EXPECT_TRUE(page.canLecture());
        EXPECT_EQ(page.canSeePeer(), c.canSee) << c.chat << c.visible.join(",").toStdString();
        // Comparing with a prefix of the kinds checks both the order of the questions and the
        // point where they stop.
        EXPECT_EQ(askedKinds, ChatPageState::visibilityKinds().mid(0, c.asked));
        EXPECT_EQ(page.detailInColour(), c.canSee);
    }
}

TEST_F(ChatPageStateTest, DetailWithoutPermissionShowsTheTipAndASecondTipReplacesTheFirst)
{
    canChat = false;
    ChatPageState page(services(), QStringLiteral("bob"), QString());
    ASSERT_TRUE(runVoidTask(page.loadPermissions()));
    QSignalSpy opened(&page, &ChatPageState::openPage);
    page.openDetail();
    EXPECT_EQ(opened.size(), 0);
    EXPECT_EQ(page.tipText(), "Permission restricted or system chat closed");
    // The first tip would end at 2000 ms. The second appears at 1500, is still there at 2100 and
    // goes at 3500, so the end of the first must not clear it.
    clock.advance(1500);
    page.showCenteredTip(QStringLiteral("second"));
    EXPECT_EQ(page.tipText(), "second");
    clock.advance(600); // the first one's two seconds are over: the second stays
    EXPECT_EQ(page.tipText(), "second");
    clock.advance(1400);
    EXPECT_EQ(page.tipText(), "");
}

TEST_F(ChatPageStateTest, RoomMapsTakeMemberNicknamesOverFriendNamesAndKeyAvatarsByUserName)
{
    ContactDao& contacts = ContactDao::instance();
    ASSERT_TRUE(runVoidTask(contacts.open()));
    Friend link;
    link.friendId = QStringLiteral("f1");
    link.username = QStringLiteral("alice");
    link.friendUser = QStringLiteral("bob");
    link.friendName = QStringLiteral("Bobby (friend)");
    ASSERT_TRUE(runVoidTask(contacts.saveFriend(link)));
    Room room;
    room.roomName = QStringLiteral("walkgroup");
    room.members = QStringLiteral("bob,carol");
    // The room is looked up further down by its name together with alice, so whos has to carry her
    // name.
    room.whos = QStringLiteral("alice");
    serverRooms = {room};
    // carol's nickname is bob's user name: it must not take bob's picture.
    users.insert("bob", [] {
        User u;
        u.username = QStringLiteral("bob");
        u.nickname = QStringLiteral("Bob Member");
        u.avatar = QStringLiteral("bob.png");
        u.score = 5;
        return u;
    }());
    users.insert("carol", [] {
        User u;
        u.username = QStringLiteral("carol");
        u.nickname = QStringLiteral("bob");
        u.avatar = QStringLiteral("carol.png");
        return u;
    }());
    save({incoming("1", kStart + 1, "bob", "walkgroup"), incoming("2", kStart + 2, "carol", "walkgroup"),
          incoming("3", kStart + 3, "dave", "walkgroup")});

    ChatPageState page(services(), QStringLiteral("walkgroup"), QString());
    page.start();
    // Only bob and carol can get an avatar, so two entries mean the lookups that can succeed are
    // done.
    ASSERT_TRUE(waitUntil([&] { return page.senderAvatars().size() == 2; }));
    EXPECT_EQ(page.senderNicknames().value("bob"), "Bob Member");
    EXPECT_EQ(page.senderNicknames().value("carol"), "bob");
    EXPECT_EQ(page.senderAvatars().value("bob"), "bob.png");
    EXPECT_EQ(page.senderAvatars().value("carol"), "carol.png");
    // dave cannot be fetched: no avatar, the default one shows.
    EXPECT_FALSE(page.senderAvatars().contains("dave"));
    EXPECT_EQ(page.senderScores().value("bob"), 5);
    // Once per page: the room came from the server and the members were refreshed.
    EXPECT_TRUE(runTask(contacts.getRoom(QStringLiteral("walkgroup"), QStringLiteral("alice")))->has_value());
    ASSERT_TRUE(waitUntil([&] { return refreshed.size() == 2; }));
    // A second pass over the avatars must not refresh the members again, so the list still holds
    // each name once.
    ASSERT_TRUE(runVoidTask(page.loadSenderAvatars()));
    EXPECT_EQ(refreshed, (QStringList{"bob", "carol"}));

    // A score pushed later reaches the row without a server call.
    UserScoreBus::instance().publish(QStringLiteral("carol"), 9);
    ASSERT_TRUE(waitUntil([&] { return page.senderScores().value("carol") == 9; }));
}

TEST_F(ChatPageStateTest, RetryOfAFailedMessageToastsWhenRefusedOrRaisedAndIgnoresOthers)
{
    ChatMessage failed = incoming("1", kStart + 1, "alice");
    failed.inOrOut = 1;
    failed.state = 3;
    ChatMessage sent = incoming("2", kStart + 2, "alice");
    sent.inOrOut = 1;
    sent.state = 1;
    save({failed, sent});
    int calls = 0;
    bool answer = false;
    bool raise = false;
    // Captures the test's locals by reference. They are declared before the page, so they are
    // still there when it is destroyed.
    retry = [&](ChatMessage) -> QCoro::Task<bool> {
        ++calls;
        if (raise)
            throw std::runtime_error("XMPP not connected");
        co_return answer;
    };
    ChatPageState page(services(), QStringLiteral("bob"), QString());
    ASSERT_TRUE(runVoidTask(page.load()));
    QSignalSpy toasts(&page, &ChatPageState::toast);

    page.retry(QStringLiteral("2"));
    EXPECT_EQ(calls, 0);
    page.retry(QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.at(0).at(0).toString(), "Send failed: Network unavailable, will retry automatically");
    raise = true;
    page.retry(QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 2; }));
    EXPECT_EQ(toasts.at(1).at(0).toString(), "Send failed: XMPP not connected");
    raise = false;
    answer = true;
    page.retry(QStringLiteral("1"));
    // Three calls match the three retries of message 1, so the retry of message 2 did not reach
    // the callback later either.
    ASSERT_TRUE(waitUntil([&] { return calls == 3; }));
    // Lets queued work run, so that a toast wrongly raised after a successful retry would be
    // counted below.
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts.size(), 2);
}

} // namespace
