// Alice's chat page offscreen over her real chat controller, against the stand-in community server and Prosody;
// bob is this program started once more (ChatEndToEnd.Peer answers every "ping:" with a "pong:").

#include "core/storage/database_factory.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_msg_dao.h"
#include "features/chat/chat_page_state.h"
#include "features/main/app_wiring.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "chat_peers.h"
#include "support/chat_member.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/prosody_server.h"
#include "support/qml_harness.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fake clock's start in milliseconds. The failed row is dated 60'000 earlier,
// 1'799'999'940'000, so it is older than anything sent in this run.
constexpr qint64 kAliceStart = 1'800'000'000'000;

// Takes the first match as a copy, so a caller that wants a row's new state has to ask again. The
// direction is part of the key: 1 is a row alice sent, 0 one she received.
std::optional<ChatMessage> shownWithBody(ChatPageState* page, const QString& body, qint64 inOrOut)
{
    for (const ChatMessage& m : page->messages()->messages()) {
        if (m.msg == body && m.inOrOut == inOrOut)
            return m;
    }
    return std::nullopt;
}

TEST(ChatPageEndToEnd, PageFollowsBobAndATapDeliversAFailedMessage)
{
    // startBob() sets this variable for the child process; a child that got here would otherwise
    // start servers and a further bob.
    if (!qEnvironmentVariableIsEmpty("CHAT_E2E_PEER_DIR"))
        GTEST_SKIP() << "the peer runs only its own part";
    if (!ProsodyServer::isInstalled())
        return missingPeer("prosody");
    FakeClock clock(kAliceStart);
    ChatPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.startServers());
    StandinServer& web = *peers.web;
    // No history and no missed messages come from the web server, so the rows on the page stem
    // from alice's own store or from Prosody.
    web.onServlet("chat", [](const StandinRequest&) { return StandinReply::json("[]"); });
    web.setFallback([](const StandinRequest&) { return StandinReply::withStatus(404); });

    ASSERT_NO_FATAL_FAILURE(peers.signInAlice());
    // The retry text is compared in English below, and the preference needs the folder that
    // signInAlice() has just set up.
    ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));

    ASSERT_NO_FATAL_FAILURE(peers.startAlice());
    ChatController& alice = *peers.alice;

    // A text alice's store holds as failed, from before this run.
    ChatMessage failed;
    // The id is the creation time in decimal, "1799999940000"; the page's items for this row carry
    // it in their names, as in "bubbleRetry_1799999940000".
    failed.messageId = QString::number(kAliceStart - 60'000);
    failed.chatName = "bob";
    failed.sender = "alice";
    failed.msgType = 1;
    failed.msg = "ping:failed";
    failed.inOrOut = 1;
    failed.state = 3;
    failed.createTime = kAliceStart - 60'000;
    // Has to be stored before the page loads, as nothing later in the test announces this row.
    ASSERT_TRUE(runVoidTask(ChatMsgDao::instance().saveMessage(failed)));

    QmlHarness harness;
    AppWiring wiring;
    ChatPageServices& page = wiring.chatPage;
    // These lambdas hold alice by reference. She lives in peers, declared before the harness and
    // the wiring, and so outlives the page that calls them.
    page.messagesOf = [&alice](QString chatName) { return alice.messagesOf(chatName); };
    page.listenChat = [&alice](QObject* context, std::function<void()> onChange) {
        return QObject::connect(&alice, &ChatController::changed, context, std::move(onChange));
    };
    page.retryFailedMessage = [&alice](ChatMessage m) { return alice.retryFailedMessage(std::move(m)); };
    page.sendText = [&alice](QString chatName, QString text) { return alice.sendText(chatName, text); };
    AppWiring::install(harness.engine(), wiring);
    ASSERT_NE(harness.loadType("ChatPage", {{"chatName", "bob"}, {"title", "Bob"}}), nullptr);
    auto* state = harness.root()->property("state").value<ChatPageState*>();
    // Looks the item up anew on each call instead of keeping a pointer, because a row's item may
    // be rebuilt when the list changes; null means that it is not there yet.
    const auto item = [&](const QString& name) { return harness.findInWindow(name); };
    ASSERT_TRUE(waitUntil([&] { return item("bubbleRetry_" + failed.messageId) != nullptr; }, kPeerWaitMs));
    harness.settle();
    EXPECT_TRUE(item("bubbleRetry_" + failed.messageId)->isVisible());
    EXPECT_EQ(item("bubbleRetry_" + failed.messageId)->property("text").toString(), "Tap to reload");

    // Started only now, so the failed row was shown before there was anybody to answer it. Returns
    // once bob has printed READY, so the first ping finds him online.
    ASSERT_NO_FATAL_FAILURE(peers.startBob());

    // Bob's controller sends; alice's page shows it.
    clock.advance(1000);
    ASSERT_TRUE(runVoidTask(alice.sendText("bob", "ping:1")));
    ASSERT_TRUE(waitUntil([&] { return shownWithBody(state, "pong:1", 0).has_value(); }, kPeerWaitMs));
    const ChatMessage pong = *shownWithBody(state, "pong:1", 0);
    // The list holds the row before QML has built its bubble; the picture taken below needs the
    // bubble.
    ASSERT_TRUE(waitUntil([&] { return item("bubbleText_" + pong.messageId) != nullptr; }));
    harness.settle();
    EXPECT_FALSE(harness.grabTo("chat-page-e2e-before-retry").isEmpty());

    // A tap on a sent row does nothing.
    const ChatMessage sent = *shownWithBody(state, "ping:1", 1);
    ASSERT_EQ(sent.state, 1);
    ASSERT_TRUE(harness.clickItem(item("bubbleState_" + sent.messageId)));
    harness.settle();
    // The state alone cannot show a second send, which would end in 1 as well; the count of
    // "pong:1" further down settles that.
    EXPECT_EQ(shownWithBody(state, "ping:1", 1)->state, 1);

    // A tap on the failed row sends it again under its id: bob answers, the row shows the tick.
    clock.advance(1000);
    ASSERT_TRUE(harness.clickItem(item("bubbleState_" + failed.messageId)));
    ASSERT_TRUE(waitUntil([&] { return shownWithBody(state, "pong:failed", 0).has_value(); }, kPeerWaitMs));
    // Bob's answer and the change of alice's own row arrive separately, so the answer is no proof
    // of the state. The row has to stay in the list during the retry, as the result is
    // dereferenced on each poll.
    ASSERT_TRUE(waitUntil([&] { return shownWithBody(state, "ping:failed", 1)->state == 1; }, kPeerWaitMs));
    EXPECT_EQ(shownWithBody(state, "ping:failed", 1)->messageId, failed.messageId);
    harness.settle();
    EXPECT_EQ(item("bubbleState_" + failed.messageId)->property("mark").toString(), "unread");
    EXPECT_FALSE(item("bubbleRetry_" + failed.messageId)->isVisible());
    EXPECT_FALSE(harness.grabTo("chat-page-e2e-after-retry").isEmpty());
    // One answer per ping: the sent row's tap sent nothing.
    EXPECT_EQ(std::count_if(state->messages()->messages().begin(), state->messages()->messages().end(),
                            [](const ChatMessage& m) { return m.msg == "pong:1"; }),
              1);

    // Text with an emoji token typed into the field reaches bob's store unchanged: his answer echoes it.
    const QString typed = "ping:hi[EXP/aa_keai] you";
    // The text is put together in three steps, "ping:hi", the token and " you", with the events
    // settled in between so that each part lands behind the one before.
    ASSERT_TRUE(harness.typeText("chatInput", "ping:hi"));
    state->onEmojiInsert("[EXP/aa_keai]");
    harness.settle();
    ASSERT_TRUE(harness.typeText("chatInput", " you"));
    harness.settle();
    ASSERT_EQ(state->input()->text(), typed);
    clock.advance(1000);
    ASSERT_TRUE(harness.clickItem(item("chatSendButton")));
    ASSERT_TRUE(
        waitUntil([&] { return shownWithBody(state, "pong:hi[EXP/aa_keai] you", 0).has_value(); }, kPeerWaitMs));
    EXPECT_TRUE(shownWithBody(state, typed, 1).has_value());
    EXPECT_EQ(state->input()->text(), "");

    clock.advance(1000);
    // Bob quits on this text, so alice may disconnect only after his process has ended.
    ASSERT_TRUE(runVoidTask(alice.sendText("bob", "bye")));
    ASSERT_NO_FATAL_FAILURE(peers.waitForBobToLeave());
    runVoidTask(alice.disconnect());
    // The settings and the databases are shared by the whole process; a later test must not
    // inherit this run's certificate or alice's open store.
    XmppSettings::setShared(XmppSettings{});
    shutdownDatabases();
}

} // namespace
