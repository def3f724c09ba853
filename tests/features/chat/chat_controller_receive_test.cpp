/*
 * Drives a chat controller through its two ways of taking in messages: single live stanzas given
 * to receive(), and the offline catch-up run by syncOffline(). Each test opens the store first,
 * then sets the install time, blocked members or scripted server answers it needs before starting
 * the task. Results are read back from stored rows by message id, from unread counts and from the
 * calls the fake server recorded. The sync tests follow one path: pages of missed messages first,
 * then gap checks that go on while answers bring something newer.
 */
#include "chat_controller_fixture.h"

#include "features/xmpp/message_extent_xml.h"

namespace {

// The default time "0" is not read as 1970: the RoomMessage case uses it with an install time set
// and is still stored, although older room history is dropped.
XmppChatMessage stanza(const QString& from, const QString& id, const QString& body = "hi", const QString& type = "chat",
                       const QString& ts = "0")
{
    XmppChatMessage m;
    m.from = from;
    m.id = id;
    m.body = body;
    m.type = type;
    m.ts = ts;
    return m;
}

// Builds a one-to-one message, since chat and sender are the same name; a room message needs
// chatType and sender changed afterwards. State 1 is the unread state, so storing such a row over
// one already read would show.
ChatMessage fetched(const QString& id, qint64 time, const QString& chat = "bob")
{
    ChatMessage m;
    m.messageId = id;
    m.chatName = chat;
    m.sender = chat;
    m.msgType = 1;
    m.msg = "offline " + id;
    m.state = 1;
    m.createTime = time;
    return m;
}

// Times rise by one per message, so the last one lies at firstTime + count - 1: page(100, 5000,
// "p1-") runs from p1-0 at 5000 to p1-99 at 5099. Pages of one test need different prefixes, or
// their ids would collide.
QList<ChatMessage> page(int count, qint64 firstTime, const QString& prefix)
{
    QList<ChatMessage> out;
    for (int i = 0; i < count; ++i)
        out << fetched(prefix + QString::number(i), firstTime + i);
    return out;
}

struct FilterCase {
    const char* name;
    XmppChatMessage message;
    bool stored;
};

class ReceiveFilterTest : public ChatControllerTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ReceiveFilterTest, StoresOnlyWhatPasses)
{
    openStore();
    setBlocked({"mallory"});
    setInstallTime(kStart - 1000);
    // An outgoing row already in the store, for the case whose incoming stanza carries the same
    // id.
    ChatMessage own;
    own.messageId = "out-1";
    own.chatName = "bob";
    own.msg = "mine";
    own.inOrOut = 1;
    own.state = 1;
    save(own);

    // The task has to finish well for dropped messages too; being filtered out is not an error.
    ASSERT_TRUE(runVoidTask(controller->receive(GetParam().message)));
    const std::optional<ChatMessage> stored = row(GetParam().message.id);
    // A row with this id exists before receive() runs, so its presence proves nothing here. The
    // text tells the cases apart: "mine" if the row was kept, "again" if the stanza replaced it.
    if (GetParam().message.id == "out-1") {
        EXPECT_EQ(stored->msg, "mine"); // left untouched
        return;
    }
    EXPECT_EQ(stored.has_value(), GetParam().stored);
}

// In milliseconds, while the cases pass it as a stanza time in seconds; it ends in 000, so the
// division by 1000 loses nothing.
const qint64 kBeforeInstall = 1'699'999'998'000;

// The two BeforeInstall cases share one timestamp and differ in chat type, which pins the install
// time filter to rooms. In the room cases the sender is the part after the slash, so both the
// own-echo and the blocked check must look there and not at the room's name.
INSTANTIATE_TEST_SUITE_P(
    Filters, ReceiveFilterTest,
    ::testing::Values(
        FilterCase{"FromAMember", stanza("bob@localhost/phone", "a1"), true},
        FilterCase{"OwnEcho", stanza("alice@localhost/desk", "a2"), false},
        FilterCase{"OwnRoomEcho", stanza("devgroup1@group.localhost/alice", "a3", "hi", "groupchat"), false},
        FilterCase{"RoomMessage", stanza("devgroup1@group.localhost/bob", "a4", "hi", "groupchat"), true},
        FilterCase{"SafetyNotice", stanza("bob@localhost", "a5", "【拉黑事件】x"), false},
        FilterCase{"OwnOutgoingId", stanza("bob@localhost", "out-1", "again"), false},
        FilterCase{"BlockedSender", stanza("mallory@localhost", "a6"), false},
        FilterCase{"BlockedRoomSender", stanza("devgroup1@group.localhost/mallory", "a7", "x", "groupchat"), false},
        FilterCase{
            "RoomHistoryBeforeInstall",
            stanza("devgroup1@group.localhost/bob", "a8", "old", "groupchat", QString::number(kBeforeInstall / 1000)),
            false},
        FilterCase{"MemberMessageBeforeInstall",
                   stanza("bob@localhost", "a9", "old", "chat", QString::number(kBeforeInstall / 1000)), true},
        FilterCase{"NoSender", stanza("", "a10"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatControllerTest, IncomingRowAndTimeRules)
{
    openStore();
    struct Case {
        QString id, ts;
        // Empty means the stanza gets no extension at all; 0 means it has one whose time is zero,
        // which must fall back to ts.
        std::optional<qint64> extensionTime;
        qint64 expected;
    };
    const QList<Case> cases = {
        {"t1", "1700000123", {}, 1'700'000'123'000},                // seconds
        {"t2", "1700000123456", {}, 1'700'000'123'456},             // milliseconds
        {"t3", "soon", {}, kStart},                                 // not a number: now
        {"t4", "-5", {}, kStart},                                   // not positive: now
        {"t5", "1700000123", 1'650'000'000'000, 1'650'000'000'000}, // the sender's time first
        {"t6", "1700000123", 0, 1'700'000'123'000},                 // an extension without a time
    };
    for (const Case& c : cases) {
        XmppChatMessage m = stanza("bob@localhost/phone", c.id, "body " + c.id, "chat", c.ts);
        // Tests whether a time was given, not whether it is non-zero; otherwise t6 would be sent
        // without its extension and repeat t1.
        if (c.extensionTime)
            m.extension = MessageExtentXml::build(*c.extensionTime, 0, c.id, 1, c.id);
        ASSERT_TRUE(runVoidTask(controller->receive(m)));
        const ChatMessage r = *row(c.id);
        EXPECT_EQ(r.createTime, c.expected) << c.id.toStdString();
        EXPECT_EQ(r.chatName, "bob");
        EXPECT_EQ(r.sender, "bob");
        EXPECT_EQ(r.nickname, "bob");
        EXPECT_EQ(r.whos, "alice");
        EXPECT_EQ(r.inOrOut, 0);
        EXPECT_EQ(r.state, 1);
        EXPECT_EQ(r.msg, "body " + c.id);
    }
    EXPECT_EQ(members.refreshed.size(), cases.size()); // each member sender is looked up again
    // All six stanzas come from bob@localhost/phone, yet they fold into one conversation because
    // domain and resource are cut from the chat name. None was opened, so all six count as unread.
    ASSERT_EQ(controller->conversations().size(), 1);
    EXPECT_EQ(controller->conversations()[0].unread, cases.size());
}

TEST_F(ChatControllerTest, MessageSeenAgainKeepsItsReadState)
{
    openStore();
    ASSERT_TRUE(runVoidTask(controller->receive(stanza("bob@localhost", "r1", "once"))));
    // Opening the conversation is what moves the row from state 1 to 0; the repeats below must not
    // move it back.
    ASSERT_TRUE(runVoidTask(controller->openConversation("bob")));
    ASSERT_EQ(row("r1")->state, 0);
    ASSERT_TRUE(runVoidTask(controller->receive(stanza("bob@localhost", "r1", "once"))));
    EXPECT_EQ(row("r1")->state, 0);

    // The same message now comes by the offline route with state 1. It is handed out for the page
    // query alone; the gap check, which carries ids, gets an empty answer and ends the sync.
    server.answer = [](const FakeOfflineServer::Call& call) {
        return call.ids.isEmpty() && call.type == "getOffLineChats" ? QList<ChatMessage>{fetched("r1", kStart)}
                                                                    : QList<ChatMessage>{};
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    EXPECT_EQ(row("r1")->state, 0);
}

TEST_F(ChatControllerTest, OfflineMessagesOfABlockedMemberRaiseNoUnreadCount)
{
    openStore();
    setInstallTime(1000);
    setBlocked({"mallory"});
    server.answer = [](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        if (call.type != "getOffLineChats" || !call.ids.isEmpty())
            return {};
        // The blocked member writing in a room: the chat is the room and the sender is mallory, so
        // this row counts where m1 and m2 do not.
        ChatMessage inRoom = fetched("g1", 2003, "walkgroup");
        inRoom.chatType = 1;
        inRoom.sender = "mallory";
        return {fetched("m1", 2000, "mallory"), fetched("m2", 2001, "mallory"), fetched("b1", 2002), inRoom};
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    // The blocked conversation is not in the list, so its messages have no row that could clear them; a room
    // stays in the list and counts whoever wrote.
    EXPECT_EQ(*runTask(controller->getAllUnreadCount()), 2);
    // The count rises from 2 to 4 without another sync, so the blocked member's offline messages
    // were stored and the block is applied when counting. A live message from a blocked sender is
    // not stored at all.
    setBlocked({});
    EXPECT_EQ(*runTask(controller->getAllUnreadCount()), 4);
}

TEST_F(ChatControllerTest, RoomMessageSenderIsTheResource)
{
    openStore();
    ASSERT_TRUE(runVoidTask(controller->receive(stanza("devgroup1@group.localhost/bob", "g1", "hi", "groupchat"))));
    const ChatMessage r = *row("g1");
    EXPECT_EQ(r.chatName, "devgroup1");
    EXPECT_EQ(r.sender, "bob");
    EXPECT_EQ(r.chatType, 1);
    // Room senders are not looked up again, unlike the senders of one-to-one messages.
    EXPECT_TRUE(members.refreshed.isEmpty());
}

TEST_F(ChatControllerTest, FullPageAsksForTheNextOneAndAShortPageEndsInTheGapCheck)
{
    openStore();
    setInstallTime(1000);
    server.answer = [](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        // Must come before the checks on begin: the gap check also starts at 1000, and without the
        // test on ids it would be served the first page again.
        if (call.type != "getOffLineChats" || !call.ids.isEmpty())
            return {};
        if (call.begin == 1000)
            return page(100, 5000, "p1-");
        // 5099 is the time of p1-99, where the second page starts. That page holds 99 messages,
        // one short of full, so no third page is asked for.
        if (call.begin == 5099)
            return page(99, 6000, "p2-");
        return {};
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));

    const auto calls = server.calls;
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls[0].begin, 1000); // no stored message: from the install time
    EXPECT_EQ(calls[0].end, 0);
    EXPECT_EQ(calls[1].begin, 5099); // the last message of the full page
    // The gap check sends the first 100 stored ids after the install time, up to the time of the last of them.
    EXPECT_EQ(calls[2].type, "getOffLineChats");
    EXPECT_EQ(calls[2].begin, 1000);
    EXPECT_EQ(calls[2].end, 5099);
    EXPECT_EQ(calls[2].ids.split(',').size(), 100);
    EXPECT_TRUE(calls[2].ids.startsWith("p1-0,p1-1,"));
    EXPECT_EQ(calls.size(), 3); // nothing new came: the check ends
    EXPECT_EQ(row("p2-98")->createTime, 6098);
    EXPECT_FALSE(controller->offlineSyncRunning());
}

TEST_F(ChatControllerTest, EmptyStoreWithoutInstallTimeSyncsFromZeroAndFallsBack)
{
    openStore();
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    // One page query and one fallback: an empty answer to the fallback ends the check instead of
    // starting another round.
    ASSERT_EQ(server.calls.size(), 2);
    EXPECT_EQ(server.calls[0].type, "getOffLineChats");
    EXPECT_EQ(server.calls[0].begin, 0);
    EXPECT_EQ(server.calls[1].type, "checkLeakMsgs");
    EXPECT_EQ(server.calls[1].begin, 0);
    EXPECT_EQ(server.calls[1].ids, "");
}

TEST_F(ChatControllerTest, GapFallbackSendsTheNewestIdsAndGoesOnWhileNewMessagesCome)
{
    openStore();
    setInstallTime(1000);
    save(fetched("old", 500)); // before the install time: not among the ids
    server.answer = [](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        // The same message is offered on every fallback, but it is asked for once: stored at 3000,
        // after the install time of 1000, it gives the next round an id to send.
        if (call.type == "checkLeakMsgs")
            return {fetched("leak", 3000)};
        return {};
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    // Page from the newest stored time, then the fallback with no ids after the install time, which brings a
    // message; the next round finds ids and asks the offline query, which brings nothing new.
    ASSERT_EQ(server.calls.size(), 3);
    EXPECT_EQ(server.calls[0].begin, 500);
    EXPECT_EQ(server.calls[1].type, "checkLeakMsgs");
    EXPECT_EQ(server.calls[1].begin, 1000);
    EXPECT_EQ(server.calls[2].type, "getOffLineChats");
    EXPECT_EQ(server.calls[2].ids, "leak");
    EXPECT_EQ(server.calls[2].end, 3000);
    EXPECT_TRUE(row("leak"));
}

// The fallback with no ids after the install time, against a server that hands the same answer to every ask.
struct FallbackCase {
    const char* name;
    QList<ChatMessage> answer;
    // How many checkLeakMsgs calls are expected; an answer with nothing newer than the store ends
    // the check after the first.
    int asks;
};

class GapFallbackTest : public ChatControllerTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(GapFallbackTest, AsksAgainOnlyAfterAnAnswerBroughtSomethingNewer)
{
    openStore();
    setInstallTime(1000);
    save(fetched("old", 500)); // a message from before the install time: no ids to send
    const QList<ChatMessage> answer = GetParam().answer;
    server.answer = [answer](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        return call.type == "checkLeakMsgs" ? answer : QList<ChatMessage>{};
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    const QList<FakeOfflineServer::Call> asks = server.callsOf("checkLeakMsgs");
    EXPECT_EQ(asks.size(), GetParam().asks);
    // Holds for the second ask too: older-news at 800 is stored by then, but still lies before
    // 1000 and so adds no id.
    for (const auto& ask : asks) {
        EXPECT_EQ(ask.begin, 1000);
        EXPECT_EQ(ask.ids, "");
    }
    EXPECT_EQ(server.callsOf("getOffLineChats").size(), 1); // only the page: no id came after the install time
    EXPECT_FALSE(controller->offlineSyncRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GapFallbackTest,
    ::testing::Values(FallbackCase{"Nothing", {}, 1}, FallbackCase{"WhatIsStoredAlready", {fetched("old", 500)}, 1},
                      // Newer than what was stored, still before the install time: one more round finds no more.
                      FallbackCase{"ANewerMessageBeforeTheInstallTime", {fetched("older-news", 800)}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatControllerTest, GapCheckStopsAtItsDepthLimit)
{
    openStore();
    setInstallTime(1000);
    int next = 0;
    server.answer = [&next](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        // The type has to be tested as well, because the first gap check has no ids yet and is a
        // checkLeakMsgs call that also begins at 1000. It brings n1 at 2001, and later rounds send
        // ids through the offline query.
        if (call.begin == 1000 && call.ids.isEmpty() && call.type == "getOffLineChats")
            return {}; // the first page
        ++next;
        // Id and time both rise with each call, so no round looks finished and only the depth
        // limit can end the sync.
        return {fetched("n" + QString::number(next), 2000 + next)}; // always something newer
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    // One page, then gap checks at depths 1..20.
    EXPECT_EQ(server.calls.size(), 1 + 20);
}

TEST_F(ChatControllerTest, PagesStopAtTheirDepthLimitWithoutAGapCheck)
{
    openStore();
    int served = 0;
    server.answer = [&served](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        if (!call.ids.isEmpty() || call.type != "getOffLineChats")
            return {};
        // Each page is full and newer than the one before: page 0 covers 10000 to 10099, page 1
        // covers 11000 to 11099. The sync therefore never meets a short page that would lead to
        // the gap check.
        const int n = served++;
        return page(100, 10'000 + n * 1000, QStringLiteral("d%1-").arg(n));
    };
    ASSERT_TRUE(runVoidTask(controller->syncOffline(), 120'000)); // 51 pages of 100 rows
    EXPECT_EQ(server.calls.size(), 51);                           // depths 0..50
    // With this many rows stored, a gap check would have sent their ids; empty ids in each call
    // show that none ran.
    for (const auto& call : server.calls)
        EXPECT_TRUE(call.ids.isEmpty());
}

TEST_F(ChatControllerTest, SyncErrorKeepsWhatWasStoredAndAllowsTheNextSync)
{
    openStore();
    server.answer = [](const FakeOfflineServer::Call& call) -> QList<ChatMessage> {
        // The first page is full and ends with e-99 at 1099, so a second query follows, and that
        // one throws.
        if (call.begin == 0)
            return page(100, 1000, "e-");
        throw std::runtime_error("connection reset");
    };
    // The server's error does not fail the task: the sync ends normally, keeps the first page and
    // clears its running flag.
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    EXPECT_TRUE(row("e-99"));
    EXPECT_FALSE(controller->offlineSyncRunning());
    server.answer = {};
    // Index of the first call the second sync will make, as the recorded calls of the first one
    // stay in the list.
    const qsizetype before = server.calls.size();
    ASSERT_TRUE(runVoidTask(controller->syncOffline()));
    ASSERT_GT(server.calls.size(), before);
    EXPECT_EQ(server.calls[before].begin, 1099); // on from the newest stored message
}

} // namespace
