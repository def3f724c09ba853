/*
 * Runs two clients against a locally installed Prosody server and checks login, messages in both
 * directions, a room message, reconnecting after a restart and the replacement of a forbidden
 * character. Each test starts the server first, then shares settings that hold the server's CA
 * certificate, and only then creates and connects the clients. Received messages collect in each
 * client's list, and the tests wait on the length of that list. The log sink and the shared
 * settings belong to the whole process, so each test resets them at its end.
 */
#include "features/xmpp/socket_xmpp_service.h"
#include "features/xmpp/xmpp_log.h"
#include "features/xmpp/xmpp_memory_account.h"
#include "features/xmpp/xmpp_settings.h"
#include "features/xmpp/xmpp_utils.h"

#include "core/utils/async.h"
#include "support/fake_clock.h"
#include "support/prosody_server.h"
#include "support/real_peers.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/standin_xmpp_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

using State = XmppConnectionState;

// One member's client with what it received.
struct Member {
    // Also handed to the service, so both sides hold the same account object.
    std::shared_ptr<XmppMemoryAccount> account;
    std::unique_ptr<SocketXmppService> service;
    // In order of arrival and never cleared, so the tests address messages by index.
    QList<XmppChatMessage> messages;

    // firstUse shows up in the address: 1600000000001 makes the resource
    // "Merisko-Windows-1600000000001". The two members get different values.
    Member(const QString& user, const QString& password, const QString& host, qint64 firstUse)
        : account(std::make_shared<XmppMemoryAccount>(user, password, host, firstUse))
        , service(std::make_unique<SocketXmppService>(account))
    {
        // The slot keeps this, so a Member has to stay where it was constructed and must not be
        // moved.
        QObject::connect(service.get(), &XmppService::messages, [this](const XmppChatMessage& m) { messages << m; });
    }
    bool waitConnected(int ms = 15000)
    {
        return waitUntil([&] { return service->state() == State::connected; }, ms);
    }
    bool waitMessages(int n)
    {
        // n is the total since the Member was made, not the number of new messages; a second
        // message is awaited with 2.
        return waitUntil([&] { return messages.size() >= n; }, 10000);
    }
};

TEST(ProsodyInteropTest, LogsInExchangesMessagesAndReconnectsAfterARestart)
{
    // Leaves before the log sink or the shared settings have been touched.
    if (!ProsodyServer::isInstalled())
        return missingPeer("prosody");
    // The expected ts is taken from this clock, and the reconnect loop moves it forward by hand.
    FakeClock clock;
    QStringList log;
    // The sink refers to the local log, so it has to be removed before the test returns.
    XmppLog::setSink([&](const QString& line) { log << line; });

    ProsodyServer::Options options;
    options.accounts = {{"alice", "alice-pw"}, {"bob", "bob-pw"}};
    // Must equal groupRoomService in the settings below; otherwise the client would address rooms
    // at a service that the server does not run.
    options.roomService = "groupsvc";
    options.roomMembers = {{"devgroup1", {"alice", "bob"}}};
    ProsodyServer prosody(StandinServer::freshLoopbackHost(), options);
    ASSERT_TRUE(prosody.prepare()) << prosody.why().toStdString();
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();

    XmppSettings settings;
    // Lets the client accept the certificate that the test server presents.
    settings.extraCaCertificates = {prosody.certificates().ca};
    settings.groupRoomService = "groupsvc";
    // Has to come before the clients are made and before buildToJid is called without settings, as
    // the room address below depends on it.
    XmppSettings::setShared(settings);

    Member alice("alice", "alice-pw", prosody.host(), 1'600'000'000'001);
    Member bob("bob", "bob-pw", prosody.host(), 1'600'000'000'002);
    // Both logins are started without waiting, so they run side by side; the two waits below
    // collect the results.
    spawn(alice.service->connect(), "alice");
    spawn(bob.service->connect(), "bob");
    ASSERT_TRUE(alice.waitConnected()) << log.join('\n').toStdString() << prosody.logText().toStdString();
    ASSERT_TRUE(bob.waitConnected()) << log.join('\n').toStdString();

    // One to one, both ways; the body's markup characters survive the round trip.
    const QString toBob = QStringLiteral("hi bob & <friends> \"😀\"");
    // The braces give the group flag, the message id and the message type.
    ASSERT_TRUE(runVoidTask(alice.service->sendMessage(toBob, XmppUtils::buildToJid("bob"), {false, "101", 1})));
    ASSERT_TRUE(bob.waitMessages(1));
    EXPECT_EQ(bob.messages[0].body, toBob);
    EXPECT_EQ(bob.messages[0].id, "101");
    EXPECT_EQ(bob.messages[0].type, "chat");
    EXPECT_EQ(XmppUtils::stripResource(bob.messages[0].from), "alice@localhost");
    EXPECT_EQ(XmppUtils::resourceOf(bob.messages[0].from), "Merisko-Windows-1600000000001");
    // The clock counts milliseconds and ts seconds, hence the division.
    EXPECT_EQ(bob.messages[0].ts, QString::number(clock.nowMs() / 1000));
    ASSERT_TRUE(bob.messages[0].extension);
    EXPECT_TRUE(bob.messages[0].extension->contains("<local_id>101</local_id>"));

    ASSERT_TRUE(
        runVoidTask(bob.service->sendMessage("hello alice", XmppUtils::buildToJid("alice"), {false, "102", 1})));
    ASSERT_TRUE(alice.waitMessages(1));
    EXPECT_EQ(alice.messages[0].body, "hello alice");
    EXPECT_EQ(XmppUtils::bareName(alice.messages[0].from), "bob");

    // A room message through the group-chat component reaches the members, from the room with the sender as
    // resource.
    const QString room = XmppUtils::buildToJid("devgroup1");
    EXPECT_EQ(room, "devgroup1@groupsvc.localhost");
    ASSERT_TRUE(runVoidTask(alice.service->sendMessage("to the room", room, {true, "103", 1})));
    // Waits for 2 because the one-to-one message already takes index 0.
    ASSERT_TRUE(bob.waitMessages(2)) << prosody.logText().toStdString();
    EXPECT_EQ(bob.messages[1].type, "groupchat");
    EXPECT_EQ(bob.messages[1].body, "to the room");
    EXPECT_EQ(XmppUtils::bareName(bob.messages[1].from), "devgroup1");
    EXPECT_EQ(XmppUtils::resourceOf(bob.messages[1].from), "alice");

    // Prosody restarts: the client fails, reconnects on the schedule and logs in again.
    prosody.stop();
    // The failure has to be seen before the server starts again; otherwise the loop below could
    // find the old connected state and prove nothing.
    ASSERT_TRUE(waitUntil([&] { return alice.service->state() == State::failed; }, 10000));
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();
    // At most six rounds, each moving the clock by 24 seconds and then giving the login up to 3
    // seconds of its own. That covers 144 seconds of clock time, and the loop ends as soon as the
    // client is connected.
    for (int i = 0; i < 6 && alice.service->state() != State::connected; ++i) {
        clock.advance(24'000);
        alice.waitConnected(3000);
    }
    ASSERT_EQ(alice.service->state(), State::connected) << log.join('\n').toStdString();
    // A successful login sets the attempt count back to zero.
    EXPECT_EQ(alice.service->reconnectAttempt(), 0);
    // The password must not appear in the log at any point, the second login included.
    EXPECT_FALSE(log.join('\n').contains("alice-pw"));

    // Disconnects while the sink and the settings are still in place, then resets both.
    runVoidTask(alice.service->disconnect());
    runVoidTask(bob.service->disconnect());
    XmppLog::setSink({});
    XmppSettings::setShared(XmppSettings{});
}

// A control character in what a member typed: written as U+FFFD, so Prosody keeps the stream and delivers it.
TEST(ProsodyInteropTest, BodyWithACharacterXmlDoesNotAllowIsDeliveredWithAReplacement)
{
    if (!ProsodyServer::isInstalled())
        GTEST_SKIP() << "prosody is not installed";
    FakeClock clock;
    QStringList log;
    XmppLog::setSink([&](const QString& line) { log << line; });
    ProsodyServer::Options options;
    options.accounts = {{"alice", "alice-pw"}, {"bob", "bob-pw"}};
    ProsodyServer prosody(StandinServer::freshLoopbackHost(), options);
    ASSERT_TRUE(prosody.prepare()) << prosody.why().toStdString();
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();
    XmppSettings settings;
    settings.extraCaCertificates = {prosody.certificates().ca};
    // Room settings are left at their defaults, since this test sends only one-to-one messages.
    XmppSettings::setShared(settings);

    Member alice("alice", "alice-pw", prosody.host(), 1'600'000'000'001);
    Member bob("bob", "bob-pw", prosody.host(), 1'600'000'000'002);
    spawn(alice.service->connect(), "alice");
    spawn(bob.service->connect(), "bob");
    ASSERT_TRUE(alice.waitConnected()) << log.join('\n').toStdString();
    ASSERT_TRUE(bob.waitConnected()) << log.join('\n').toStdString();

    ASSERT_TRUE(runVoidTask(
        alice.service->sendMessage(QString::fromUtf16(u"a\u0001b"), XmppUtils::buildToJid("bob"), {false, "201", 1})));
    // The second message is the real proof: had the server closed the stream over the first one,
    // this one would not follow it on the same connection.
    ASSERT_TRUE(runVoidTask(alice.service->sendMessage("after", XmppUtils::buildToJid("bob"), {false, "202", 1})));
    ASSERT_TRUE(bob.waitMessages(2)) << prosody.logText().toStdString();
    EXPECT_EQ(bob.messages[0].body, QString::fromUtf16(u"a\uFFFDb"));
    EXPECT_EQ(bob.messages[1].body, "after");
    EXPECT_EQ(alice.service->state(), State::connected);
    // not-well-formed is the stream error XMPP defines for XML that cannot be parsed.
    EXPECT_FALSE(log.join('\n').contains("not-well-formed"));

    runVoidTask(alice.service->disconnect());
    runVoidTask(bob.service->disconnect());
    XmppLog::setSink({});
    XmppSettings::setShared(XmppSettings{});
}

} // namespace
