#include "features/xmpp/socket_xmpp_service.h"
#include "features/xmpp/xmpp_log.h"
#include "features/xmpp/xmpp_memory_account.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"
#include "features/xmpp/xmpp_transport.h"

#include "core/utils/async.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/standin_xmpp_server.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using State = XmppConnectionState;

// Gives each test its own server, certificate, account and service, and records the service's
// signals and log lines in the order they come.
class SocketXmppServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_host = StandinServer::freshLoopbackHost();
        m_certs = TestCertificates::make(m_dir.path(), m_host);
        ASSERT_TRUE(m_certs.isValid());
        server = std::make_unique<StandinXmppServer>(m_host, m_certs);
        ASSERT_TRUE(server->isListening());
        XmppSettings settings;
        // The server's certificate is signed by a test authority the system does not know; without
        // this root the TLS step fails, as the "untrusted certificate" case shows.
        settings.extraCaCertificates = {m_certs.ca};
        XmppSettings::setShared(settings);
        XmppLog::setSink([this](const QString& line) { log << line; });
        // The last argument becomes the number in the resource name,
        // Merisko-Windows-1600000000000. It differs from the start of the fake clock, so a test
        // can tell a kept resource from a rotated one.
        account = std::make_shared<XmppMemoryAccount>("alice", "secret", m_host, 1'600'000'000'000);
        service = std::make_unique<SocketXmppService>(account);
        QObject::connect(service.get(), &XmppService::errors, [this](const QString& e) { errors << e; });
        QObject::connect(service.get(), &XmppService::stateChanged, [this](State s) { states << s; });
        QObject::connect(service.get(), &XmppService::messages, [this](const XmppChatMessage& m) { messages << m; });
        QObject::connect(service.get(), &XmppService::pushEvents, [this](const XmppPushEvent& e) { pushes << e; });
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed ASSERT, and then there may be no
        // service yet.
        if (service)
            runVoidTask(service->disconnect());
        service.reset();
        server.reset();
        // The sink writes to this fixture's log and the settings are shared by the whole process,
        // so both are put back before the next test.
        XmppLog::setSink({});
        XmppSettings::setShared(XmppSettings{});
    }

    bool waitState(State s)
    {
        return waitUntil([&] { return service->state() == s; });
    }
    bool waitConnections(int n)
    {
        // The count is a running total, so a test waits for the next connection by asking for one
        // more than it has seen.
        return waitUntil([&] { return server->connectionCount() >= n; });
    }
    bool waitReceived(const QString& prefix, int n = 1)
    {
        return waitUntil([&] { return server->receivedMatching(prefix).size() >= n; });
    }
    // A ping the client answers: what it wrote before reaches the server ahead of the answer, and what the server
    // sent before has been handled by then.
    void roundTrip()
    {
        // A new number each time, so the answer to an earlier ping cannot end the wait. The
        // closing quote in the awaited prefix keeps probe-1 from matching probe-10.
        const QString id = QStringLiteral("probe-%1").arg(++m_probes);
        server->send("<iq type='get' id='" + id + "' from='localhost'><ping xmlns='urn:xmpp:ping'/></iq>");
        ASSERT_TRUE(waitReceived("<iq type=\"result\" id=\"" + id + "\""));
    }
    void loginConfirmed()
    {
        // Started without waiting for its end: the login counts as confirmed only when the state
        // turns to connected, which takes the presence echo.
        spawn(service->connect(), "test");
        ASSERT_TRUE(waitState(State::connected));
    }
    bool logHas(const QString& part) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(part); });
    }
    bool errorsHave(const QString& part) const
    {
        return std::any_of(errors.begin(), errors.end(), [&](const QString& l) { return l.contains(part); });
    }

    // The start time shows up in expected values: the bind id is bind-1700000000000 and a
    // message's ts is 1700000000, the same time in seconds.
    FakeClock clock{1'700'000'000'000};
    QTemporaryDir m_dir;
    QString m_host;
    TestCertificates m_certs;
    std::unique_ptr<StandinXmppServer> server;
    std::shared_ptr<XmppMemoryAccount> account;
    std::unique_ptr<SocketXmppService> service;
    QStringList log;
    QStringList errors;
    QList<State> states;
    QList<XmppChatMessage> messages;
    QList<XmppPushEvent> pushes;
    int m_probes = 0;
};

// Runs the login twice, since XML lets a server write its attributes with either kind of quote.
class QuoteStyleTest : public SocketXmppServiceTest, public ::testing::WithParamInterface<StandinXmppServer::Quotes> {};

TEST_P(QuoteStyleTest, LogsInOverTlsAndIsConfirmedByTheEcho)
{
    server->script().quotes = GetParam();
    ASSERT_TRUE(runVoidTask(service->connect()));
    ASSERT_TRUE(waitState(State::connected));

    ASSERT_EQ(server->auths().size(), 1);
    EXPECT_EQ(server->auths()[0].user, "alice");
    EXPECT_EQ(server->auths()[0].password, "secret");
    EXPECT_TRUE(server->auths()[0].encrypted);
    EXPECT_EQ(server->boundResources(), QStringList{"Merisko-Windows-1600000000000"});
    const QString header = "<stream:stream to=\"localhost\" xmlns=\"jabber:client\" "
                           "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\">";
    const QStringList got = server->received();
    // The stream header appears three times among the seven because XMPP starts the stream anew
    // after TLS and again after SASL.
    ASSERT_EQ(got.size(), 7);
    EXPECT_EQ(got[0], header);
    EXPECT_EQ(got[1], "<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>");
    EXPECT_EQ(got[2], header);
    // SASL PLAIN is the base64 of a zero byte, the user name, a zero byte and the password, here
    // \0alice\0secret.
    EXPECT_EQ(got[3],
              "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"PLAIN\">AGFsaWNlAHNlY3JldA==</auth>");
    EXPECT_EQ(got[4], header);
    EXPECT_EQ(got[5], "<iq type=\"set\" id=\"bind-1700000000000\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
                      "<resource>Merisko-Windows-1600000000000</resource></bind></iq>");
    EXPECT_EQ(got[6], "<presence/>");
    // Exactly one change to each state: the steps in between are not reported as states of their
    // own.
    EXPECT_EQ(states, (QList<State>{State::connecting, State::connected}));
    EXPECT_TRUE(logHas(QStringLiteral("XMPP connected: %1:5222 user=alice").arg(m_host)));
    EXPECT_TRUE(logHas("handshake: sent SASL PLAIN user=alice"));
    EXPECT_FALSE(logHas("secret"));
    // These eight characters encode \0alice, the start of the PLAIN answer, so the password must
    // not reach the log in its encoded form either.
    EXPECT_FALSE(logHas("AGFsaWNl"));
}

INSTANTIATE_TEST_SUITE_P(Quotes, QuoteStyleTest,
                         ::testing::Values(StandinXmppServer::Quotes::Single, StandinXmppServer::Quotes::Double));

// One way for the handshake to fail. arrange changes the script, the settings or the account
// before the connect, error is the start of the text reported after "XMPP connect failed: ", and
// passwordSent says whether the attempt gets as far as authentication.
struct FailureCase {
    const char* name;
    std::function<void(StandinXmppServer::Script&, XmppSettings&, XmppMemoryAccount&)> arrange;
    QString error;
    bool passwordSent;
};
// GoogleTest finds this overload by argument lookup and names the case in its output instead of
// dumping the bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class HandshakeFailureTest : public SocketXmppServiceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HandshakeFailureTest, FailsTheAttemptAndReconnectsAfterThreeSeconds)
{
    // Starts from the shared settings so that the test root stays in place unless the case itself
    // removes it. They must be stored again before connect() for the change to count.
    XmppSettings settings = XmppSettings::shared();
    GetParam().arrange(server->script(), settings, *account);
    XmppSettings::setShared(settings);

    // A failed handshake is no failure of the call: connect() finishes normally, and the outcome
    // shows in the state, the errors signal and the log.
    ASSERT_TRUE(runVoidTask(service->connect()));
    EXPECT_EQ(service->state(), State::failed);
    // The signal may come after the state has changed, so it is waited for if it is not there yet.
    EXPECT_TRUE(errorsHave("XMPP connect failed: " + GetParam().error) ||
                waitUntil([&] { return errorsHave("XMPP connect failed: " + GetParam().error); }))
        << errors.join('\n').toStdString();
    EXPECT_TRUE(logHas("XMPP connect failed: " + GetParam().error));
    EXPECT_EQ(!server->auths().isEmpty(), GetParam().passwordSent);
    for (const auto& auth : server->auths())
        EXPECT_TRUE(auth.encrypted);

    EXPECT_TRUE(service->reconnectPending());
    // One millisecond short of the three seconds nothing may happen; the next one starts the
    // second connection.
    clock.advance(2999);
    EXPECT_EQ(server->connectionCount(), 1);
    clock.advance(1);
    EXPECT_TRUE(waitConnections(2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeFailureTest,
    ::testing::Values(
        FailureCase{"no STARTTLS offered",
                    [](auto& s, auto&, auto&) {
                        s.offerStartTls = false;
                        // The server offers password mechanisms in clear text. The client has to
                        // stop at the missing STARTTLS rather than use them, hence false for
                        // passwordSent.
                        s.mechanismsBeforeTls = true;
                    },
                    "server offers no STARTTLS", false},
        FailureCase{"no STARTTLS and no mechanisms", [](auto& s, auto&, auto&) { s.offerStartTls = false; },
                    "no SASL mechanisms in stream features: <stream:features", false},
        FailureCase{"untrusted certificate", [](auto&, auto& settings, auto&) { settings.extraCaCertificates.clear(); },
                    "TLS negotiation failed", false},
        FailureCase{"SASL failure", [](auto&, auto&, auto& account) { account.setPassword("wrong"); },
                    "SASL authentication failed: <failure", true},
        FailureCase{"bind error", [](auto& s, auto&, auto&) { s.bindError = true; }, "resource bind failed: <iq", true},
        FailureCase{"too many stanzas during the handshake",
                    [](auto& s, auto& settings, auto&) {
                        settings.handshakeHeldStanzas = 8;
                        // Nine stanzas against a limit of 8, all tiny, so it is the count that
                        // trips and not the text.
                        s.clearAfterFeatures = QString("<presence/>").repeated(9);
                    },
                    "more than 8 stanzas or 1048576 characters held during the handshake", false},
        FailureCase{"too much text during the handshake",
                    [](auto& s, auto& settings, auto&) {
                        settings.maxElementChars = 4096;
                        // Each message has 15 + 1500 + 17 = 1532 characters and fits the limit of
                        // 4096 alone. Two make 3064 and the third brings 4596, so the sum of what
                        // is held trips, long before 64 stanzas.
                        s.clearAfterFeatures =
                            ("<message><body>" + QString(1500, 'x') + "</body></message>").repeated(3);
                    },
                    "more than 64 stanzas or 4096 characters held during the handshake", false}));

TEST_F(SocketXmppServiceTest, CertificateForAnotherHostIsRefused)
{
    QTemporaryDir other;
    const TestCertificates wrong = TestCertificates::make(other.path(), "wrong.example");
    ASSERT_TRUE(wrong.isValid());
    // The old server has to go first, as the new one listens at the same host.
    server.reset();
    server = std::make_unique<StandinXmppServer>(m_host, wrong);
    ASSERT_TRUE(server->isListening());
    XmppSettings settings = XmppSettings::shared();
    // The authority behind the wrong certificate is trusted here, which leaves the host name as
    // the only reason to refuse it.
    settings.extraCaCertificates = {wrong.ca};
    XmppSettings::setShared(settings);

    ASSERT_TRUE(runVoidTask(service->connect()));
    EXPECT_EQ(service->state(), State::failed);
    EXPECT_TRUE(logHas("XMPP connect failed: TLS negotiation failed"));
    EXPECT_TRUE(server->auths().isEmpty());
}

TEST_F(SocketXmppServiceTest, StartTlsAnsweredByFailureGivesUpAfterFifteenSeconds)
{
    server->script().tlsAnswer = StandinXmppServer::TlsAnswer::Failure;
    spawn(service->connect(), "test");
    // The transport is a child object of the service, and this is the way to listen to the raw
    // elements, which the service itself does not pass on.
    auto* transport = service->findChild<XmppTransport*>();
    ASSERT_NE(transport, nullptr);
    QStringList arrived;
    QObject::connect(transport, &XmppTransport::incoming, [&arrived](const QString& e) { arrived << e; });
    ASSERT_TRUE(waitReceived("<starttls"));
    // Both conditions are needed before the clock moves: a timer armed later would count from the
    // advanced time, and the failure must have arrived to show that it does not end the wait
    // early.
    ASSERT_TRUE(waitUntil([&] {
        return clock.hasTimerDueAt(clock.nowMs() + 15'000) &&
               std::any_of(arrived.begin(), arrived.end(), [](const QString& e) { return e.startsWith("<failure"); });
    })) << "the failure arrives while the client waits for the go-ahead";
    clock.advance(14'999);
    EXPECT_EQ(service->state(), State::connecting);
    clock.advance(1);
    ASSERT_TRUE(waitState(State::failed));
    EXPECT_TRUE(logHas("XMPP connect failed: STARTTLS upgrade failed or timed out"));
    EXPECT_TRUE(server->auths().isEmpty());
}

TEST_F(SocketXmppServiceTest, SilentServerEndsTheHandshakeWaitAfterThirtySeconds)
{
    server->script().answerAuth = false;
    spawn(service->connect(), "test");
    // The client must have sent its authentication before the clock moves, so that the thirty
    // seconds run out on the SASL answer and not on an earlier step.
    ASSERT_TRUE(waitUntil([&] { return !server->auths().isEmpty(); }));
    clock.advance(29'999);
    EXPECT_EQ(service->state(), State::connecting);
    clock.advance(1);
    ASSERT_TRUE(waitState(State::failed));
    EXPECT_TRUE(logHas("XMPP connect failed: no SASL answer from the server within 30s"));
}

TEST_F(SocketXmppServiceTest, EchoAfterTheLimitStillConfirmsAndCancelsTheReconnect)
{
    server->script().echoPresence = false;
    // connect() returns once the handshake is through. Without the echo the state stays at
    // connecting until the 25 seconds for the confirmation are over.
    ASSERT_TRUE(runVoidTask(service->connect()));
    clock.advance(24'999);
    EXPECT_EQ(service->state(), State::connecting);
    clock.advance(1);
    EXPECT_EQ(service->state(), State::failed);
    EXPECT_TRUE(service->reconnectPending());
    EXPECT_EQ(service->reconnectAttempt(), 1);

    // The connection was not closed when the limit passed, so a late echo can still confirm it.
    // That also drops the pending reconnect and sets the attempt count back to 0.
    server->send("<presence from='alice@localhost/Merisko-Windows-1600000000000'/>");
    ASSERT_TRUE(waitState(State::connected));
    EXPECT_FALSE(service->reconnectPending());
    EXPECT_EQ(service->reconnectAttempt(), 0);
    // Longer than the first reconnect delay of three seconds, so a timer that was still alive
    // would have opened a second connection by now.
    clock.advance(10'000);
    EXPECT_EQ(server->connectionCount(), 1) << "the kept connection goes on";
}

// An address the presence echo comes from, and whether it confirms the login.
struct EchoCase {
    const char* name;
    QString from;
    bool confirms;
};
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }
class EchoTest : public SocketXmppServiceTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoTest, OnlyTheOwnAddressAtTheDomainConfirms)
{
    server->script().echoFrom = GetParam().from;
    ASSERT_TRUE(runVoidTask(service->connect()));
    ASSERT_TRUE(waitReceived("<presence/>"));
    roundTrip(); // the echo came before
    // Compared in both directions: an accepted address must confirm, and any other must leave the
    // state short of connected.
    EXPECT_EQ(service->state() == State::connected, GetParam().confirms);
}

// The user name and domain have to match without regard to case, and the resource does not matter.
// The name alice2 would pass a check that only compared the beginning.
INSTANTIATE_TEST_SUITE_P(Cases, EchoTest,
                         ::testing::Values(EchoCase{"other resource", "alice@localhost/phone", true},
                                           EchoCase{"bare address, other case", "Alice@LocalHost", true},
                                           EchoCase{"other domain", "alice@evil.example/x", false},
                                           EchoCase{"other user", "bob@localhost/x", false},
                                           EchoCase{"user name as prefix", "alice2@localhost/x", false}));

TEST_F(SocketXmppServiceTest, ReconnectDelaysDoubleUpToTwentyFourSecondsAndResetOnlyOnConfirmation)
{
    // Every attempt now gets through TCP and TLS and fails only at SASL, which shows that reaching
    // the server is not enough to reset the delay.
    account->setPassword("wrong");
    ASSERT_TRUE(runVoidTask(service->connect()));
    int expected = 1;
    // The delay doubles from 3 to 6, 12 and 24 seconds; the second 24 shows that it stops growing
    // there.
    for (qint64 delay : {3'000, 6'000, 12'000, 24'000, 24'000}) {
        ASSERT_EQ(service->state(), State::failed);
        clock.advance(delay - 1);
        EXPECT_EQ(server->connectionCount(), expected) << delay;
        clock.advance(1);
        ++expected;
        ASSERT_TRUE(waitConnections(expected));
        // The state may still be failed from the attempt before. Waiting for the new
        // authentication first makes sure the next line sees the result of this attempt.
        ASSERT_TRUE(waitUntil([&] { return server->auths().size() >= expected; }));
        ASSERT_TRUE(waitState(State::failed));
    }
    account->setPassword("secret");
    clock.advance(24'000);
    ASSERT_TRUE(waitState(State::connected));
    EXPECT_EQ(service->reconnectAttempt(), 0);

    server->dropConnection();
    ASSERT_TRUE(waitState(State::failed));
    EXPECT_TRUE(errorsHave("XMPP connection closed") ||
                waitUntil([&] { return errorsHave("XMPP connection closed"); }));
    // The confirmed login has reset the delay, so after the drop the reconnect comes after 3
    // seconds again and not after 24.
    const int before = server->connectionCount();
    clock.advance(2'999);
    EXPECT_EQ(server->connectionCount(), before);
    clock.advance(1);
    EXPECT_TRUE(waitConnections(before + 1));
    EXPECT_TRUE(waitState(State::connected));
}

TEST_F(SocketXmppServiceTest, KeepAliveSendsOneBlankEveryTwoMinutes)
{
    loginConfirmed();
    clock.advance(119'999);
    // A blank sent too early would reach the server ahead of the ping's answer, so after this the
    // count of 0 can be relied on.
    roundTrip();
    EXPECT_EQ(server->blanksReceived(), 0);
    clock.advance(1);
    EXPECT_TRUE(waitUntil([&] { return server->blanksReceived() == 1; }));
    // A second full interval shows that the timer repeats.
    clock.advance(120'000);
    EXPECT_TRUE(waitUntil([&] { return server->blanksReceived() == 2; }));
    EXPECT_TRUE(logHas("XMPP keepalive started: interval=120s"));
}

TEST_F(SocketXmppServiceTest, ConflictRotatesTheResourceBeforeTheReconnect)
{
    loginConfirmed();
    // Moves the clock so that the new resource name, made from the current time, can be foretold:
    // 1700000000000 + 5000 gives 1700000005000.
    clock.advance(5'000);
    server->sendStreamError("conflict");
    ASSERT_TRUE(waitState(State::failed));
    // The account already holds the new name while the reconnect is still pending, so the next
    // bind uses it and does not run into the same conflict.
    EXPECT_EQ(account->getOrCreateResource(), "Merisko-Windows-1700000005000");
    EXPECT_TRUE(logHas("[XMPP] resource rotated after conflict: Merisko-Windows-1700000005000"));
    EXPECT_TRUE(logHas("[XMPP] stream error: conflict len="));
    clock.advance(3'000);
    ASSERT_TRUE(waitState(State::connected));
    EXPECT_EQ(server->boundResources().last(), "Merisko-Windows-1700000005000");
}

TEST_F(SocketXmppServiceTest, DisconnectStopsAPendingReconnect)
{
    account->setPassword("wrong");
    ASSERT_TRUE(runVoidTask(service->connect()));
    ASSERT_TRUE(service->reconnectPending());
    ASSERT_TRUE(runVoidTask(service->disconnect()));
    EXPECT_EQ(service->state(), State::disconnected);
    // More than twice the longest reconnect delay of 24 seconds, so a timer left behind would have
    // fired.
    clock.advance(60'000);
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(SocketXmppServiceTest, ConnectWithoutUserNameDoesNothing)
{
    account->setUserName("");
    ASSERT_TRUE(runVoidTask(service->connect()));
    EXPECT_EQ(service->state(), State::disconnected);
    EXPECT_TRUE(states.isEmpty());
    // Checks every timer scheduled so far, so a timeout or reconnect armed for later would show as
    // well.
    EXPECT_EQ(clock.timersScheduled(), 0u) << "nothing armed for later";
    // A login made afterwards: a connection the first call had opened would have reached the server before it.
    account->setUserName("alice");
    loginConfirmed();
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(SocketXmppServiceTest, ConnectWhileConnectedMakesAFreshLogin)
{
    loginConfirmed();
    spawn(service->connect(), "test");
    ASSERT_TRUE(waitConnections(2));
    // The state can still be connected from the first login, so the second authentication has to
    // be seen as well.
    ASSERT_TRUE(waitUntil([&] { return server->auths().size() == 2 && service->state() == State::connected; }));
    EXPECT_FALSE(service->reconnectPending());
}

TEST_F(SocketXmppServiceTest, SendMessageWritesTheStanzaOnlyWhenConnected)
{
    // Before the login sending throws; the message is not kept for later.
    EXPECT_THROW(runVoidTask(service->sendMessage("hi", "bob@localhost")), std::exception);
    loginConfirmed();
    // The braces ask for a group chat, the id 77 and the message type 8. The id goes into the
    // stanza's id, local_id and offline_id, and the "<" in the text has to be escaped as &lt;.
    ASSERT_TRUE(runVoidTask(service->sendMessage("a<b", "room@group.localhost", {true, "77", 8})));
    ASSERT_TRUE(waitReceived("<message"));
    EXPECT_EQ(server->receivedMatching("<message").first(),
              "<message to=\"room@group.localhost\" id=\"77\" type=\"groupchat\"><body>a&lt;b</body>"
              "<TIME xmlns=\"urn:xmpp:time\"><ts>1700000000</ts></TIME><extension xmlns=\"com.xml.extension\">"
              "<local_id>77</local_id><offline_id>77</offline_id><msgType>8</msgType>"
              "<create_time>1700000000000</create_time><edit_time>1700000000000</edit_time></extension></message>");
    ASSERT_TRUE(runVoidTask(service->sendPresence()));
    // The handshake writes its presence as <presence/>, so the longer form can only come from
    // sendPresence().
    EXPECT_TRUE(waitReceived("<presence></presence>"));
}

TEST_F(SocketXmppServiceTest, ReceivesMessagesAndPushesAndAnswersRequests)
{
    loginConfirmed();
    server->send("<message from='bob@localhost/r' id='m1' type='chat'><body>x &amp; y</body>"
                 "<TIME xmlns='urn:xmpp:time'><ts>1700000000</ts></TIME></message>");
    server->send("<iq type='set' id='p1'><push xmlns='urn:x' type='PushUserScore' jsonStr='{}'/></iq>");
    server->send("<iq type='set' id='p2' from='localhost'><muc roomName='g1group'/></iq>");
    // Has the form of a push but comes from another user's address, so it is answered with an
    // error and never reaches pushes. The two before it, one without a sender and one from the
    // server's domain, are accepted.
    server->send("<iq type='set' id='p3' from='mallory@localhost/x'><push type='OtherLogin'/></iq>");
    server->send("<iq type='get' id='ping1' from='localhost'><ping xmlns='urn:xmpp:ping'/></iq>");
    server->send("<iq type='get' id='v1' from='localhost'><query xmlns='jabber:iq:version'/></iq>");
    // A result is itself an answer and must not be answered, so r1 does not appear among the
    // answers below.
    server->send("<iq type='result' id='r1'/>");
    ASSERT_TRUE(waitUntil([&] { return server->receivedMatching("<iq type=").size() >= 5; }));
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1 && pushes.size() == 2; }));
    // The body arrives with its entity resolved, so &amp; has become a plain "&".
    EXPECT_EQ(messages[0], (XmppChatMessage{"bob@localhost/r", "x & y", "m1", "1700000000", "chat", std::nullopt}));
    EXPECT_EQ(pushes[0].pushIq(), (PushMessageIq{"PushUserScore", "{}"}));
    EXPECT_EQ(pushes[1].type, "muc");
    EXPECT_EQ(pushes[1].data.value("roomName"), "g1group");
    const QStringList answers = server->receivedMatching("<iq type=").mid(1); // after the bind request
    // Answers keep the order of the requests. The sender's address becomes the to attribute, and
    // p1, which had no sender, is answered without one.
    EXPECT_EQ(answers,
              (QStringList{"<iq type=\"result\" id=\"p1\"/>", "<iq type=\"result\" id=\"p2\" to=\"localhost\"/>",
                           "<iq type=\"error\" id=\"p3\" to=\"mallory@localhost/x\"><error type=\"cancel\">"
                           "<service-unavailable xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>",
                           "<iq type=\"result\" id=\"ping1\" to=\"localhost\"/>",
                           "<iq type=\"error\" id=\"v1\" to=\"localhost\"><error type=\"cancel\">"
                           "<service-unavailable xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"}));
    EXPECT_TRUE(logHas("[XMPP] push from another sender dropped: iq len="));
    // Message text must stay out of the log.
    EXPECT_FALSE(logHas("x &amp; y"));
}

TEST_F(SocketXmppServiceTest, StanzaArrivingDuringTheHandshakeIsDispatchedAfterIt)
{
    // The push comes right behind the bind answer, before the login is complete. It has to be held
    // and handed on, not lost.
    server->script().afterBind = "<iq type='set' id='early'><push type='TTD_Team' jsonStr='t'/></iq>";
    loginConfirmed();
    ASSERT_TRUE(waitUntil([&] { return pushes.size() == 1; }));
    EXPECT_EQ(pushes[0].type, "TTD_Team");
}

// A peer on the path can write into the stream before TLS; none of it may act after the upgrade.
struct ClearTextCase {
    const char* name;
    // Points to the field of the script that receives the clear text, and so picks the moment in
    // the handshake when the server writes it.
    QString StandinXmppServer::Script::*where;
};
void PrintTo(const ClearTextCase& c, std::ostream* os) { *os << c.name; }
class ClearTextTest : public SocketXmppServiceTest, public ::testing::WithParamInterface<ClearTextCase> {};

TEST_P(ClearTextTest, StanzasWrittenBeforeTlsAreNeverDispatched)
{
    // One stanza of each kind that could act: a message, a push, a presence that would confirm the
    // login, and a message with a stream error inside.
    server->script().*GetParam().where =
        "<message from='bob@localhost/x' id='c1'><body>clear</body></message>"
        "<iq type='set' id='c2'><push type='OtherLogin'/></iq>"
        "<presence from='alice@localhost/x'/>"
        "<message from='bob@localhost/x' id='c3'><stream:error/><body>b</body></message>";
    // With the server's own echo off, only the presence written in clear could confirm the login.
    server->script().echoPresence = false;
    ASSERT_TRUE(runVoidTask(service->connect()));
    ASSERT_TRUE(waitReceived("<presence/>"));
    roundTrip(); // anything held or queued has been handled by now
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(pushes.isEmpty());
    EXPECT_EQ(service->state(), State::connecting) << "a presence read in clear confirms nothing";
    // A dropped request is not answered either.
    EXPECT_TRUE(server->receivedMatching("<iq type=\"result\" id=\"c2\"").isEmpty());

    // The same presence is accepted once it comes over TLS, so it was the clear channel and not
    // the content that kept it from counting.
    server->send("<presence from='alice@localhost/x'/>");
    ASSERT_TRUE(waitState(State::connected));
    server->send("<message from='bob@localhost/x' id='t1'><body>over tls</body></message>");
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0].id, "t1");
}

// The first text comes while the client still reads in clear; the second directly follows the
// go-ahead, where it could be left in a buffer across the upgrade.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClearTextTest,
    ::testing::Values(ClearTextCase{"after the features", &StandinXmppServer::Script::clearAfterFeatures},
                      ClearTextCase{"behind proceed", &StandinXmppServer::Script::clearAfterProceed}));

TEST_F(SocketXmppServiceTest, StanzasInClearAfterAFailedUpgradeAreNotDispatched)
{
    server->script().tlsAnswer = StandinXmppServer::TlsAnswer::Failure;
    spawn(service->connect(), "test");
    ASSERT_TRUE(waitReceived("<starttls"));
    // The timer has to be armed before the clock moves, or the fifteen seconds would not count
    // against it.
    ASSERT_TRUE(waitUntil([&] { return clock.hasTimerDueAt(clock.nowMs() + 15'000); }));
    clock.advance(15'000);
    ASSERT_TRUE(waitState(State::failed));
    // The failed attempt has left the connection open and still being read, so these stanzas do
    // arrive and have to be dropped one by one.
    server->send("<iq type='set' id='c3'><push type='OtherLogin'/></iq><message from='bob@localhost/x'><body>b</body>"
                 "</message>");
    // The message was sent last, so once its line is in the log the one for the iq must be there
    // too.
    ASSERT_TRUE(waitUntil([&] { return logHas("[XMPP] stanza read in clear dropped: message"); }));
    EXPECT_TRUE(logHas("[XMPP] stanza read in clear dropped: iq"));
    EXPECT_TRUE(pushes.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// Member text in attribute values: a ">" and the other kind of quote must not end the tag or the value.
TEST_F(SocketXmppServiceTest, PushWithMarkupCharactersInItsValuesIsDeliveredAndTheStreamGoesOn)
{
    loginConfirmed();
    // The first value is in single quotes and holds a ">" and double quotes; the second is in
    // double quotes and holds an apostrophe. Both must arrive unchanged.
    server->send(
        QString::fromUtf8("<iq type='set' id='p1'><push type='TTD_Todo' jsonStr='{title§:A -> B \"x\"}'/></iq>"
                          "<iq type='set' id='p2'><push type=\"TTD_Team\" jsonStr=\"{title§:Tom's list}\"/></iq>"));
    ASSERT_TRUE(waitUntil([&] { return pushes.size() == 2; }));
    EXPECT_EQ(pushes[0].data.value("jsonStr"), QString::fromUtf8("{title§:A -> B \"x\"}"));
    EXPECT_EQ(pushes[1].data.value("jsonStr"), QString::fromUtf8("{title§:Tom's list}"));
    // An answered ping shows that the reader found the true end of both stanzas and still keeps
    // step with the stream.
    roundTrip();
}

TEST_F(SocketXmppServiceTest, UnreadableMarkupEndsTheStreamAsAFailure)
{
    loginConfirmed();
    // No message is open at this point, so the end tag cannot be matched and the reader gives up
    // the stream. The service treats that as a failure and plans a reconnect.
    server->send("</message>");
    ASSERT_TRUE(waitState(State::failed));
    EXPECT_TRUE(service->reconnectPending());
    EXPECT_TRUE(logHas("XMPP stream error: unreadable stream markup"));
}

TEST_F(SocketXmppServiceTest, FactoryKeepsOneSharedService)
{
    // Compares addresses, so both calls must return the very same object. It is not the service
    // the fixture made, and fetching it starts no connection.
    EXPECT_EQ(&XmppServiceFactory::shared(), &XmppServiceFactory::shared());
    EXPECT_EQ(XmppServiceFactory::shared().state(), State::disconnected);
}

} // namespace
