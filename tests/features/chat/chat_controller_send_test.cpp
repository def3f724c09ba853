/*
 * Drives the chat controller's outgoing side on a fake clock: texts, queued media, retries and the
 * delivery check that follows a text. A sent text gets row state 1 at once; the check then asks
 * the server whether it has the message, and the scripted answers decide between keeping 1,
 * writing the stanza again and ending in state 3. Message ids are the send time in milliseconds,
 * so a row can be looked up by the clock's value. The store is opened, or the controller started,
 * before anything is sent, and runChecks then plays the waits of the check.
 */
#include "chat_controller_fixture.h"

namespace {

using Check = FakeOfflineServer::Check;

// One scripted course of a delivery check. The answers are used up in order, one for each
// question, so askedAt has as many entries as answers.
struct DeliveryCase {
    const char* name;
    QString chatName;
    std::vector<Check> answers;
    int failSendAt; // -1: every send succeeds; 1: the resend fails
    qint64 finalState;
    // With 6000, 24000 and 29000 the waits are 6 s, then 18 s, then 5 s after the second question,
    // which is where the resend happens.
    QList<qint64> askedAt; // offsets from the send
    // A send that throws is not counted: when the resend fails the total stays 1.
    int stanzas;           // stanzas written in all
    // True when no question got an answer. The row then keeps state 1 and the check is set aside
    // for the next connect.
    bool undecided;
};

class DeliveryCheckTest : public ChatControllerTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryCheckTest, EndsAsTheServerAnswers)
{
    const DeliveryCase& c = GetParam();
    openStore();
    server.checks = {c.answers.begin(), c.answers.end()};
    // The controller takes the id from the clock, so the test knows it before the message exists.
    server.checkedId = QString::number(kStart);
    service.failSendAt = c.failSendAt;

    ASSERT_TRUE(runVoidTask(controller->sendText(c.chatName, QStringLiteral("hello"))));
    // The row counts as sent before the server has been asked anything; only the check can turn it
    // to 3 later.
    EXPECT_EQ(row(server.checkedId)->state, 1);
    runChecks();

    EXPECT_EQ(row(server.checkedId)->state, c.finalState);
    QList<qint64> asked;
    for (const auto& call : server.callsOf(QStringLiteral("checkLeakMsgs"))) {
        asked << call.at - kStart;
        // The search starts 3 s before the message's own time. It does not move with the later
        // questions or with the resend, which keeps the first time.
        EXPECT_EQ(call.begin, kStart - 3000);
        EXPECT_TRUE(call.ids.isEmpty());
    }
    EXPECT_EQ(asked, c.askedAt);
    ASSERT_EQ(service.sent.size(), c.stanzas);
    for (const auto& s : service.sent) {
        EXPECT_EQ(s.id, server.checkedId); // a resend keeps the id
        EXPECT_EQ(s.body, "hello");
    }
    EXPECT_EQ(controller->pendingChecks().size(), c.undecided ? 1 : 0);
    // An undecided check is no longer running either; it has moved to pendingChecks.
    EXPECT_TRUE(controller->confirmingIds().isEmpty());
}

// The first two questions decide about a resend. One notFound among them is enough, so fails then
// notFound still writes a second stanza, while two fails prove nothing and leave the check
// undecided. A room is never written to twice and goes straight to state 3. After a resend no
// undecided end is left: found gives 1, and both notFound and fails give 3. For example, notFound
// at 6000 and 24000, then found at 29000, ends with state 1 and two stanzas.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DeliveryCheckTest,
    ::testing::Values(
        DeliveryCase{"FoundAtOnce", "bob", {Check::found}, -1, 1, {6000}, 1, false},
        DeliveryCase{
            "FoundAtTheSecondQuestion", "bob", {Check::notFound, Check::found}, -1, 1, {6000, 24000}, 1, false},
        DeliveryCase{"FoundAfterTheResend",
                     "bob",
                     {Check::notFound, Check::notFound, Check::found},
                     -1,
                     1,
                     {6000, 24000, 29000},
                     2,
                     false},
        DeliveryCase{"MissingAfterTheResend",
                     "bob",
                     {Check::notFound, Check::notFound, Check::notFound},
                     -1,
                     3,
                     {6000, 24000, 29000},
                     2,
                     false},
        DeliveryCase{
            "RoomIsNotResent", "devgroup1", {Check::notFound, Check::notFound}, -1, 3, {6000, 24000}, 1, false},
        DeliveryCase{"ResendFails", "bob", {Check::notFound, Check::notFound}, 1, 3, {6000, 24000}, 1, false},
        DeliveryCase{"OneAnswerWithoutItIsEnough",
                     "bob",
                     {Check::fails, Check::notFound, Check::found},
                     -1,
                     1,
                     {6000, 24000, 29000},
                     2,
                     false},
        DeliveryCase{"NoAnswerTwiceIsUndecided", "bob", {Check::fails, Check::fails}, -1, 1, {6000, 24000}, 1, true},
        DeliveryCase{"NoAnswerAfterTheResendFails",
                     "bob",
                     {Check::notFound, Check::fails, Check::fails},
                     -1,
                     3,
                     {6000, 24000, 29000},
                     2,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatControllerTest, UndecidedCheckStartsAfreshOnTheNextConnect)
{
    ASSERT_TRUE(runVoidTask(controller->ensureStarted()));
    // A started controller keeps a timer running for good, so runChecks is told how many timers do
    // not belong to a delivery check.
    const int baseline = clock.pendingTimers(); // the media queue's tick
    // The two failures use up the first check; the third answer is left for the one begun by the
    // reconnect.
    server.checks = {Check::fails, Check::fails, Check::found};
    server.checkedId = QString::number(kStart);
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", "hello")));
    runChecks(baseline);
    ASSERT_EQ(controller->pendingChecks().size(), 1);

    // Read after runChecks has moved the clock, so that the new wait is measured from the
    // reconnect and not from the send.
    const qint64 reconnectAt = clock.nowMs();
    service.setState(XmppConnectionState::connected);
    EXPECT_TRUE(controller->pendingChecks().isEmpty());
    // The connected state alone moves the id from pending to confirming, before any time passes.
    ASSERT_EQ(controller->confirmingIds(), QList<QString>{server.checkedId});
    runChecks(baseline);
    const auto asks = server.callsOf("checkLeakMsgs");
    ASSERT_EQ(asks.size(), 3);
    EXPECT_EQ(asks[2].at - reconnectAt, 6000); // a fresh first wait
    EXPECT_EQ(row(server.checkedId)->state, 1);
}

// A second start for an id that is still being checked is dropped. Otherwise the server would be
// asked twice and a missing message could be written twice.
TEST_F(ChatControllerTest, OneCheckPerIdAtATime)
{
    openStore();
    server.checks = {Check::found};
    server.checkedId = QStringLiteral("42");
    controller->startDeliveryCheck("bob", "42", kStart, "x", 1, false);
    controller->startDeliveryCheck("bob", "42", kStart, "x", 1, false);
    runChecks();
    EXPECT_EQ(server.callsOf("checkLeakMsgs").size(), 1);
}

TEST_F(ChatControllerTest, TextIsStoredSentAndMarked)
{
    openStore();
    // Only the part before the @ may reach the row, as both sender and nickname.
    runVoidTask(AppPrefs::setValue(QStringLiteral("USER_NAME"), QStringLiteral("alice@localhost/res")));
    // The address is cut in two ways: the row and the conversation are filed under bob, while the
    // stanza goes to bob@localhost without the resource.
    ASSERT_TRUE(runVoidTask(controller->sendText("bob@localhost/phone", "  hi [EXP/smile] ")));
    const ChatMessage m = *row(QString::number(kStart));
    EXPECT_EQ(m.chatName, "bob");
    EXPECT_EQ(m.sender, "alice");
    EXPECT_EQ(m.nickname, "alice");
    EXPECT_EQ(m.msg, "  hi [EXP/smile] "); // stored untrimmed
    EXPECT_EQ(m.inOrOut, 1);
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(m.createTime, kStart);
    EXPECT_EQ(m.chatType, 0);
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_EQ(service.sent[0].to, "bob@localhost");
    EXPECT_EQ(service.sent[0].msgType, 1);
    ASSERT_EQ(controller->conversations().size(), 1);
    EXPECT_EQ(controller->conversations()[0].chatName, "bob");
}

// Text of nothing but white space is no error: the call succeeds, yet leaves neither row nor
// stanza.
TEST_F(ChatControllerTest, BlankTextStoresAndSendsNothing)
{
    openStore();
    ASSERT_TRUE(runVoidTask(controller->sendText("bob", " \n\t ")));
    EXPECT_FALSE(row(QString::number(kStart)));
    EXPECT_TRUE(service.sent.isEmpty());
}

TEST_F(ChatControllerTest, UnsendableTextIsMarkedFailedAndTheErrorReachesTheCaller)
{
    openStore();
    service.failSends = true;
    // The row is written even though the send throws, so the user still has a message to retry;
    // the exception is passed on after the row is marked.
    EXPECT_THROW(runVoidTask(controller->sendText("group7", "hi")), std::runtime_error);
    const ChatMessage m = *row(QString::number(kStart));
    EXPECT_EQ(m.state, 3);
    // The caller gives no chat type; group7 is taken for a room by its name.
    EXPECT_EQ(m.chatType, 1);
    EXPECT_TRUE(controller->confirmingIds().isEmpty()); // no delivery check
}

TEST_F(ChatControllerTest, FailedTextIsRetriedUnderItsOldIdAndTime)
{
    openStore();
    ChatMessage failed;
    failed.messageId = "1690000000000";
    failed.chatName = "bob";
    failed.sender = "alice";
    failed.msgType = 1;
    failed.msg = "again";
    failed.inOrOut = 1;
    failed.state = 3;
    failed.createTime = 1'690'000'000'000;
    save(failed);
    server.checks = {Check::found};
    server.checkedId = failed.messageId;

    EXPECT_TRUE(*runTask(controller->retryFailedMessage(*row(failed.messageId))));
    EXPECT_EQ(row(failed.messageId)->state, 1);
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_EQ(service.sent[0].id, failed.messageId);
    runChecks();
    // The window follows the stored time and not the time of the retry: 1'690'000'000'000 gives
    // 1'689'999'997'000.
    EXPECT_EQ(server.callsOf("checkLeakMsgs")[0].begin, failed.createTime - 3000);

    // The row is read again because the local copy still says state 3, and the retry goes by the
    // state it is handed.
    ChatMessage sent = *row(failed.messageId);
    EXPECT_FALSE(*runTask(controller->retryFailedMessage(sent))); // only failed messages
}

TEST_F(ChatControllerTest, RetryThatCannotSendEndsFailed)
{
    openStore();
    ChatMessage failed;
    failed.messageId = "7";
    failed.chatName = "bob";
    failed.msgType = 1;
    failed.msg = "x";
    failed.inOrOut = 1;
    failed.state = 3;
    save(failed);
    service.failSends = true;
    // Unlike sendText, a retry reports a failed send by returning false and does not throw.
    EXPECT_FALSE(*runTask(controller->retryFailedMessage(failed)));
    EXPECT_EQ(row("7")->state, 3);
}

TEST_F(ChatControllerTest, QueuedSendsStoreTheRowAndTheItem)
{
    openStore();
    network.online = false; // nothing uploads
    ASSERT_TRUE(runVoidTask(controller->sendVoice("bob", "/tmp/v.m4a", "12")));
    // The clock moves by 1 ms between sends because the id is the time; two sends in one
    // millisecond would share an id.
    clock.setNow(kStart + 1);
    ASSERT_TRUE(runVoidTask(controller->sendLecture("devgroup2", "/tmp/l.mp4", 30, "")));
    clock.setNow(kStart + 2);
    ASSERT_TRUE(runVoidTask(controller->sendVideo("bob", "/tmp/c.mp4")));

    const ChatMessage voice = *row(QString::number(kStart));
    EXPECT_EQ(voice.msgType, 8);
    EXPECT_EQ(voice.voiceTime, 12);
    EXPECT_EQ(voice.msg, "/tmp/v.m4a");
    // State 2 marks a message that waits in the media queue.
    EXPECT_EQ(voice.state, 2);
    const ChatMessage lecture = *row(QString::number(kStart + 1));
    // The body is a list of key≫value fields joined by ∯. The empty title was replaced by the
    // default one, and the length is written as minutes and seconds.
    EXPECT_EQ(lecture.msg,
              "video_name≫讲座∯img_path≫/tmp/thumb.jpg∯video_path≫/tmp/l.mp4∯limit_time≫30∯duration≫01:15");
    EXPECT_EQ(lecture.chatType, 1);
    EXPECT_EQ(row(QString::number(kStart + 2))->msg, "video_path≫/tmp/c.mp4∯img_path≫/tmp/thumb.jpg∯duration≫01:15");

    // Later than all three queueing times, so every item is due.
    clock.setNow(kStart + 10);
    QList<ChatPendingItem> items;
    for (int i = 0; i < 3; ++i) {
        const auto due = *runTask(store.duePending());
        // A read hands out one due item here, so each has to be deleted before the next can
        // appear.
        ASSERT_EQ(due.size(), 1);
        items << due[0];
        ASSERT_TRUE(runVoidTask(store.deletePending(due[0].id)));
    }
    EXPECT_EQ(items[0].msgType, 8);
    EXPECT_EQ(items[0].voiceTime, 12);
    EXPECT_TRUE(items[0].fileName.endsWith(".m4a"));
    EXPECT_EQ(items[1].msgType, 25);
    EXPECT_EQ(items[1].title, "讲座");
    EXPECT_EQ(items[1].limitTime, 30);
    EXPECT_EQ(items[1].chatType, 1);
    EXPECT_EQ(items[1].duration, "01:15");
    EXPECT_EQ(items[2].thumbPath, "/tmp/thumb.jpg");
    // An item is due from the moment it is queued, without a first delay.
    EXPECT_EQ(items[2].nextAttemptAt, kStart + 2);
}

TEST_F(ChatControllerTest, StateUpdateFindsOldMessagesById)
{
    openStore();
    QList<ChatMessage> many;
    // With 501 rows, id 1000 is the oldest of a long conversation, so a search among just the
    // newest rows would miss it.
    for (int i = 0; i < 501; ++i) {
        ChatMessage m;
        m.messageId = QString::number(1000 + i);
        m.chatName = "bob";
        m.msg = "m";
        m.inOrOut = 1;
        m.state = 1;
        m.createTime = 1000 + i;
        many << m;
    }
    ASSERT_TRUE(runVoidTask(store.saveChatMsgs(many)));
    ASSERT_TRUE(runVoidTask(controller->updateState("bob", "1000", 3)));
    EXPECT_EQ(row("1000")->state, 3);
    // The chat name has to match as well as the id. A mismatch changes nothing and is not reported
    // as an error.
    ASSERT_TRUE(runVoidTask(controller->updateState("carol", "1001", 3))); // another conversation's id
    EXPECT_EQ(row("1001")->state, 1);
}

// Takes milliseconds and drops the rest: 75'400 is 75 whole seconds, hence 01:15. Minutes run on
// past 59 instead of turning into hours, so 6'000'000 reads 100:00.
TEST(ChatControllerDurationTest, MinutesAndSeconds)
{
    EXPECT_EQ(ChatController::formatDuration(0), "00:00");
    EXPECT_EQ(ChatController::formatDuration(59'999), "00:59");
    EXPECT_EQ(ChatController::formatDuration(75'400), "01:15");
    EXPECT_EQ(ChatController::formatDuration(6'000'000), "100:00");
}

} // namespace
