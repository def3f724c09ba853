// Two members, each with a chat controller of their own in a process and data folder of their own, against the
// stand-in community server and Prosody. This program plays alice; it starts itself once more to play bob.

#include "core/storage/database.h"
#include "core/storage/database_factory.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_msg_dao.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "member_store.h"
#include "chat_peers.h"
#include "support/chat_member.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/offline_entry.h"
#include "support/prosody_server.h"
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

#include <nlohmann/json.hpp>

namespace {

constexpr qint64 kAliceStart = 1'800'000'000'000;
// Bob's installation is older than alice's messages, as it is when he was away.
constexpr qint64 kBobStart = 1'799'999'000'000;

// Bob: answers every "ping:" with a "pong:", says "READY" once his offline sync is done and leaves on "bye".
TEST(ChatEndToEnd, Peer)
{
    const QString folder = qEnvironmentVariable("CHAT_E2E_PEER_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by ChatEndToEnd.TwoMembers";
    FakeClock clock(kBobStart);
    trust(qEnvironmentVariable("CHAT_E2E_CA"), QStringLiteral("groupsvc"));
    static FakePlugins* plugins = new FakePlugins; // the secure store of this process
    Q_UNUSED(plugins);
    signInMember(folder, QStringLiteral("bob"), qEnvironmentVariable("CHAT_E2E_HOST"));

    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    ChatController bob(chatMemberDeps(service.get()));
    ASSERT_TRUE(runVoidTask(bob.ensureStarted()));
    ASSERT_TRUE(waitUntil([&] { return bob.connected() && !bob.offlineSyncRunning(); }, kPeerWaitMs));
    std::printf("READY\n");
    std::fflush(stdout);

    int changes = 0;
    QObject::connect(&bob, &ChatController::changed, [&changes] { ++changes; });
    QSet<QString> answered;
    bool done = false;
    int seen = -1;
    while (!done) {
        ASSERT_TRUE(waitUntil([&] { return changes != seen; }, 60000));
        seen = changes;
        const QList<ChatMessage> rows = *runTask(bob.messagesOf(QStringLiteral("alice")));
        for (const ChatMessage& m : rows) {
            if (m.inOrOut != 0 || answered.contains(m.messageId))
                continue;
            answered.insert(m.messageId);
            if (m.msg == u"bye") {
                done = true;
            } else if (m.msg.startsWith(u"ping:")) {
                clock.advance(1000); // every message its own id
                runVoidTask(bob.sendText(QStringLiteral("alice"), QStringLiteral("pong:") + m.msg.mid(5)));
            }
        }
    }
    runVoidTask(bob.disconnect());
    shutdownDatabases();
}

TEST(ChatEndToEnd, TwoMembers)
{
    if (!qEnvironmentVariableIsEmpty("CHAT_E2E_PEER_DIR"))
        GTEST_SKIP() << "the peer runs only its own part";
    if (!ProsodyServer::isInstalled())
        return missingPeer("prosody");
    FakeClock clock(kAliceStart);
    ChatPeers peers;
    ASSERT_NO_FATAL_FAILURE(peers.startServers());

    // The server's chat store as the stand-in plays it: offline messages per addressee and the ids the server
    // holds for the delivery checks.
    StandinServer& web = *peers.web;
    std::map<QString, nlohmann::ordered_json> offline;
    bool serverHasAlicesMessages = true;
    QList<ChatMessage> aliceSent;
    web.onServlet("chat", [&](const StandinRequest& r) {
        const QString user = r.queryValue("username");
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        if (r.queryValue("type") == "getOffLineChats" && r.queryValue("msgIDs").isEmpty() && offline.count(user))
            list = offline[user];
        if (r.queryValue("type") == "checkLeakMsgs" && user == "alice" && serverHasAlicesMessages) {
            for (const ChatMessage& m : aliceSent)
                list.push_back(offlineEntry(m, "bob"));
        }
        return StandinReply::json(QByteArray::fromStdString(list.dump()));
    });
    web.setFallback([](const StandinRequest&) { return StandinReply::withStatus(404); });

    ASSERT_NO_FATAL_FAILURE(peers.signInAlice());

    ASSERT_NO_FATAL_FAILURE(peers.startAlice());
    ChatController& alice = *peers.alice;

    auto storedOut = [&](const QString& body) { return findBody(*runTask(alice.messagesOf("bob")), body, 1); };
    auto sendToBob = [&](const QString& body) {
        clock.advance(1000);
        runVoidTask(alice.sendText("bob", body));
        const std::optional<ChatMessage> m = storedOut(body);
        EXPECT_TRUE(m);
        if (m)
            aliceSent << *m;
    };

    // Bob is offline: the message waits in the server's store and reaches him by his offline sync.
    sendToBob("while you were away");
    offline["bob"] = nlohmann::ordered_json::array({offlineEntry(aliceSent.last(), "bob")});

    ASSERT_NO_FATAL_FAILURE(peers.startBob());

    // Both ways: bob answers the ping.
    sendToBob("ping:1");
    ASSERT_TRUE(
        waitUntil([&] { return findBody(*runTask(alice.messagesOf("bob")), "pong:1", 0).has_value(); }, kPeerWaitMs));

    // The delivery check finds the message on the server.
    const qint64 pingAt = storedOut("ping:1")->createTime;
    ASSERT_TRUE(clock.hasTimerDueAt(pingAt + ChatController::kFirstCheckMs));
    clock.advance(ChatController::kFirstCheckMs);
    ASSERT_TRUE(waitUntil([&] { return alice.confirmingIds().isEmpty(); }, kPeerWaitMs));
    EXPECT_EQ(storedOut("ping:1")->state, 1);

    // A message the server never shows is sent once more under its id and then marked failed.
    serverHasAlicesMessages = false;
    sendToBob("ping:2");
    const ChatMessage lost = *storedOut("ping:2");
    qint64 due = lost.createTime;
    for (const qint64 wait :
         {ChatController::kFirstCheckMs, ChatController::kSecondCheckMs, ChatController::kResendCheckMs}) {
        due += wait;
        // Each question is asked once the check waits for it.
        ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueAt(due); }, kPeerWaitMs)) << wait;
        clock.advance(due - clock.nowMs());
    }
    ASSERT_TRUE(waitUntil([&] { return alice.confirmingIds().isEmpty(); }, kPeerWaitMs));
    EXPECT_EQ(storedOut("ping:2")->state, 3);

    sendToBob("bye");
    ASSERT_NO_FATAL_FAILURE(peers.waitForBobToLeave());
    runVoidTask(alice.disconnect());

    // Bob's own store: the message from his offline time, both pings (the lost one once, though it came twice)
    // and his answers.
    const QList<ChatMessage> bobRows = rowsOf(QDir(peers.bobDir).filePath("data"), "bob");
    const std::optional<ChatMessage> away = findBody(bobRows, "while you were away", 0);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->messageId, aliceSent.first().messageId);
    EXPECT_EQ(away->chatName, "alice");
    ASSERT_TRUE(findBody(bobRows, "ping:1", 0));
    EXPECT_EQ(findBody(bobRows, "ping:1", 0)->createTime, aliceSent[1].createTime);
    EXPECT_EQ(std::count_if(bobRows.begin(), bobRows.end(), [](const ChatMessage& m) { return m.msg == "ping:2"; }), 1);
    // The resend carries its own time: bob's row is the resent copy.
    EXPECT_GT(findBody(bobRows, "ping:2", 0)->createTime, lost.createTime);
    EXPECT_TRUE(findBody(bobRows, "pong:1", 1));
    EXPECT_EQ(findBody(bobRows, "pong:1", 1)->state, 1);
    EXPECT_TRUE(findBody(bobRows, "bye", 0));

    // Alice's store holds her side only.
    const QList<ChatMessage> aliceRows = *runTask(alice.messagesOf("bob"));
    EXPECT_TRUE(findBody(aliceRows, "pong:1", 0));
    for (const ChatMessage& m : aliceRows)
        EXPECT_EQ(m.whos, "alice");
    XmppSettings::setShared(XmppSettings{});
    shutdownDatabases();
}

} // namespace
