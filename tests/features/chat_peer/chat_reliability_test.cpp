// Reliability against real peers: alice sends 1,000 texts to bob while Prosody is restarted 10 times and the
// network drops 10 times (a loopback relay in front of Prosody, which both clients use, closes every connection).
// Nothing may be lost or stored twice, every row must end sent or failed, and every failed one must go out on its
// retry. Not timed: the figures are printed for the record.

#include "core/storage/database_factory.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_msg_dao.h"
#include "features/xmpp/xmpp_account.h"
#include "features/xmpp/xmpp_service.h"
#include "features/xmpp/xmpp_service_factory.h"
#include "features/xmpp/xmpp_settings.h"

#include "support/chat_member.h"
#include "support/fake_clock.h"
#include "support/fake_plugins.h"
#include "support/offline_entry.h"
#include "support/prosody_server.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/wait_until.h"

#include <QDir>
#include <QHash>
#include <QPointer>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr qint64 kStart = 1'800'000'000'000;
constexpr int kTexts = 1000;
// 1000 / 20 gives one event per 50 texts.
constexpr int kEvents = 20; // alternately a Prosody restart and a network drop
constexpr int kPeerWaitMs = 30000;

// Relays every connection to host:port; drop() closes them all, as a network that goes away.
class Relay : public QObject {
public:
    // Listens on the same host as the target, so the two ports must differ. A failed listen shows
    // only through isListening(), which the caller has to ask.
    Relay(const QString& host, quint16 listenPort, quint16 targetPort)
        : m_targetHost(host)
        , m_port(targetPort)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress(host), listenPort);
    }
    bool isListening() const { return m_server.isListening(); }
    // Aborts both halves at once, without flushing what is still buffered, so texts under way are
    // really cut off. The server goes on listening, which lets the clients come back through the
    // same port.
    void drop()
    {
        for (const auto& [client, upstream] : m_pairs) {
            if (client)
                client->abort();
            if (upstream)
                upstream->abort();
        }
        m_pairs.clear();
    }

private:
    void accept()
    {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            // As a child of the client socket the upstream is deleted with it, so the one
            // deleteLater() below frees the pair.
            auto* upstream = new QTcpSocket(client);
            m_pairs.push_back({client, upstream});
            QObject::connect(client, &QTcpSocket::readyRead, upstream,
                             [client, upstream] { upstream->write(client->readAll()); });
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [client, upstream] { client->write(upstream->readAll()); });
            // Passes on what the client sent before the upstream was open and is still unread;
            // otherwise those bytes could wait until the client sends more.
            QObject::connect(upstream, &QTcpSocket::connected, client,
                             [client, upstream] { upstream->write(client->readAll()); });
            // When Prosody closes its side, the client's side is closed too, after its pending
            // bytes are written. Without this a client would not notice a restart through the
            // relay.
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
            upstream->connectToHost(m_targetHost, m_port);
        }
    }

    QTcpServer m_server;
    QString m_targetHost;
    quint16 m_port;
    // Pairs stay here until the next drop() even when their sockets are gone; QPointer turns null
    // on deletion, which the checks in drop() rely on.
    std::vector<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> m_pairs;
};

// Gives the second client of this process a fixed identity, since the signed-in account in the
// preferences is alice's.
class BobAccount final : public XmppAccount {
public:
    explicit BobAccount(QString host)
        : m_host(std::move(host))
    {
    }
    QString userName() const override { return QStringLiteral("bob"); }
    QString password() const override { return QStringLiteral("bob-pw"); }
    QString serverHost() const override { return m_host; }
    QString getOrCreateResource() override { return QStringLiteral("bobres"); }
    QString rotateResource() override { return QStringLiteral("bobres2"); }

private:
    QString m_host;
};

} // namespace

// Both clients run in this process. Alice is a full controller with a store, bob a bare service
// whose received messages are gathered in maps; the verdict comes from comparing alice's rows with
// those maps, text by text.
TEST(ChatReliability, ThousandTextsThroughRestartsAndDrops)
{
    if (!ProsodyServer::isInstalled())
        GTEST_SKIP() << "prosody is not installed";
    FakeClock clock(kStart);
    const QString host = StandinServer::freshLoopbackHost(); // Prosody, its relay and the web server
    constexpr quint16 kRelayPort = 15222;
    ProsodyServer::Options options;
    options.accounts = {{"alice", "alice-pw"}, {"bob", "bob-pw"}};
    ProsodyServer prosody(host, options);
    ASSERT_TRUE(prosody.prepare()) << prosody.why().toStdString();
    ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();
    // Reads the port before the shared settings are replaced below. Afterwards it would be the
    // relay's own 15222, and the relay would connect to itself.
    Relay relay(host, kRelayPort, XmppSettings::shared().port);
    ASSERT_TRUE(relay.isListening());

    XmppSettings settings;
    settings.extraCaCertificates = QSslCertificate::fromPath(prosody.certificates().caCertPath);
    // Sends both clients through the relay, so it has to be set before either of them connects.
    settings.port = kRelayPort;
    XmppSettings::setShared(settings);

    // The server's chat store: what reached bob, by id.
    std::map<QString, QString> atBob; // id -> body
    // Tells a resend from a duplicate: the same id arriving twice leaves one entry in the set,
    // while the same text under two ids leaves two and counts as stored twice.
    QHash<QString, std::set<QString>> idsOfBody;
    int stanzasAtBob = 0;
    std::unique_ptr<XmppService> bob = XmppServiceFactory::create(std::make_shared<BobAccount>(host));
    QObject::connect(bob.get(), &XmppService::messages, [&](const XmppChatMessage& m) {
        ++stanzasAtBob;
        atBob[m.id] = m.body;
        idsOfBody[m.body].insert(m.id);
    });

    StandinServer web(host);
    ASSERT_TRUE(web.isListening());
    web.onServlet("chat", [&](const StandinRequest& r) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // Answers alice's delivery check with everything that has reached bob so far. A text that
        // got through just before its connection broke is thus found under its id, and one that is
        // missing here did not arrive.
        if (r.queryValue("type") == "checkLeakMsgs") {
            for (const auto& [id, body] : atBob) {
                ChatMessage m;
                m.messageId = id;
                m.sender = QStringLiteral("alice");
                m.msgType = 1;
                m.msg = body;
                // Works because the ids are decimal times; toLongLong() would give 0 for anything
                // else.
                m.createTime = id.toLongLong();
                list.push_back(offlineEntry(m, "bob"));
            }
        }
        return StandinReply::json(QByteArray::fromStdString(list.dump()));
    });
    web.setFallback([](const StandinRequest&) { return StandinReply::withStatus(404); });

    QTemporaryDir root;
    // Static and never deleted, so the fakes outlive every local object of the test that may still
    // use them while it is torn down.
    static FakePlugins* plugins = new FakePlugins;
    Q_UNUSED(plugins);
    ASSERT_TRUE(signInChatMember(root.filePath("alice"), root.filePath("alice/data"), host,
                                 {"alice", "1380000", "alice-pw", "alice"}));
    std::unique_ptr<XmppService> service = XmppServiceFactory::create();
    QStringList aliceErrors;
    // Collected only to explain a failed first connection; errors during the later breaks are
    // expected and not checked.
    QObject::connect(service.get(), &XmppService::errors, [&](const QString& e) { aliceErrors << e; });
    ChatController alice(chatMemberDeps(service.get()));
    ASSERT_TRUE(runVoidTask(alice.ensureStarted()));
    runVoidTask(bob->connect());

    // Moves the fake time on to the next reconnect until both are connected again; never while a client is
    // connecting, whose time-outs run on the same clock.
    const auto reconnect = [&] {
        return waitUntil(
            [&] {
                const XmppConnectionState a = service->state();
                const XmppConnectionState b = bob->state();
                // The controller is asked as well as its service, since a send goes through the
                // controller and that may learn of the connection a little later.
                if (a == XmppConnectionState::connected && b == XmppConnectionState::connected && alice.connected())
                    return true;
                if (a != XmppConnectionState::connecting && b != XmppConnectionState::connecting)
                    clock.advance(500);
                return false;
            },
            kPeerWaitMs);
    };
    ASSERT_TRUE(reconnect()) << aliceErrors.mid(0, 5).join('\n').toStdString();

    int restarts = 0;
    int drops = 0;
    int failedAtOnce = 0;
    for (int i = 0; i < kTexts; ++i) {
        // With 50 texts per event this is true at i = 25, 75, ... 975, which makes 20 events, each
        // in the middle of its block.
        if (i % (kTexts / kEvents) == kTexts / kEvents / 2) {
            // The block number picks the kind: 25 / 50 = 0 is even and restarts Prosody, 75 / 50 =
            // 1 is odd and drops the network, so each kind comes 10 times.
            if ((i / (kTexts / kEvents)) % 2 == 0) {
                prosody.stop();
                ASSERT_TRUE(prosody.start()) << prosody.why().toStdString();
                ++restarts;
            } else {
                relay.drop();
                ++drops;
            }
        }
        // Right after an event a few sends meet the broken connection; then the clients reconnect.
        if (i % (kTexts / kEvents) == kTexts / kEvents / 2 + 3) {
            ASSERT_TRUE(reconnect()) << "event before text " << i;
        }
        try {
            runVoidTask(alice.sendText(QStringLiteral("bob"), QStringLiteral("text %1").arg(i)));
        } catch (const std::exception&) {
            ++failedAtOnce; // stored as failed (3); retried below
        }
        // Spaces the texts 100 ms apart in fake time, so their creation times differ and the
        // clients' timers move on during the run.
        clock.advance(100);
    }
    ASSERT_TRUE(reconnect());

    // Lets every delivery check end (an undecided one is asked again after the next reconnect), then retries each
    // failed row until none is left (a few rounds at most). Time moves in small steps: the server calls' time-outs
    // run on the same clock.
    const auto settle = [&] {
        return waitUntil(
            [&] {
                // A check is either running or parked. While any runs, only the clock moves; once
                // none runs but some are parked, a new connection is forced so that they are asked
                // again. Done means that both lists are empty.
                if (alice.confirmingIds().isEmpty()) {
                    if (alice.pendingChecks().isEmpty())
                        return true;
                    // Not added to drops, which counts the planned events only and must end at 10.
                    relay.drop();
                    reconnect();
                    return false;
                }
                clock.advance(200);
                return false;
            },
            kPeerWaitMs * 4);
    };
    // Has to come before the failed rows are counted, because a running check can still change a
    // row's state.
    ASSERT_TRUE(settle());
    int failedBeforeRetry = 0;
    int retried = 0;
    for (int round = 0; round < 5; ++round) {
        QList<ChatMessage> failed;
        // The limit is far above the 1000 rows expected, so surplus rows would show up instead of
        // being cut off.
        const QList<ChatMessage> stored = *runTask(ChatMsgDao::instance().getMessages(QStringLiteral("bob"), 5000));
        for (const ChatMessage& m : stored) {
            if (m.state == 3)
                failed << m;
        }
        if (round == 0)
            failedBeforeRetry = failed.size();
        if (failed.isEmpty())
            break;
        for (const ChatMessage& m : failed) {
            ++retried;
            // The result is not looked at here: a row that fails again is still 3 in the store,
            // and the next round picks it up.
            runTask(alice.retryFailedMessage(m));
        }
        ASSERT_TRUE(settle());
    }

    // Read again, since the last round's retries changed rows after the list above was taken.
    const QList<ChatMessage> rows = *runTask(ChatMsgDao::instance().getMessages(QStringLiteral("bob"), 5000));
    QHash<QString, int> rowsOfBody;
    int sent = 0;
    int stillFailed = 0;
    int other = 0;
    for (const ChatMessage& m : rows) {
        ++rowsOfBody[m.msg];
        // A row that is neither sent (1) nor failed (3) was left undecided, which the test does
        // not allow once all checks have ended.
        if (m.state == 1)
            ++sent;
        else if (m.state == 3)
            ++stillFailed;
        else
            ++other;
    }
    int lost = 0;
    int duplicatedAtAlice = 0;
    int duplicatedAtBob = 0;
    for (int i = 0; i < kTexts; ++i) {
        const QString body = QStringLiteral("text %1").arg(i);
        // The three figures count texts, not copies: a text with three rows at alice adds 1 to
        // duplicatedAtAlice, and one without any id at bob adds 1 to lost.
        lost += idsOfBody.value(body).empty() ? 1 : 0;
        duplicatedAtAlice += rowsOfBody.value(body) > 1 ? 1 : 0;
        duplicatedAtBob += idsOfBody.value(body).size() > 1 ? 1 : 0;
    }
    // Printed ahead of the expectations so that the figures are there on a failed run too.
    // stanzasAtBob has no expectation, as a resend under the same id may rightly raise it above
    // 1000.
    std::printf("[Reliability] texts=%d restarts=%d drops=%d failedAtOnce=%d failedAfterChecks=%d retried=%d "
                "rows=%lld sent=%d failed=%d other=%d lost=%d duplicatedAlice=%d duplicatedBob=%d "
                "stanzasAtBob=%d\n",
                kTexts, restarts, drops, failedAtOnce, failedBeforeRetry, retried, qint64(rows.size()), sent,
                stillFailed, other, lost, duplicatedAtAlice, duplicatedAtBob, stanzasAtBob);
    EXPECT_EQ(restarts, kEvents / 2);
    EXPECT_EQ(drops, kEvents / 2);
    EXPECT_EQ(rows.size(), kTexts);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(duplicatedAtAlice, 0);
    EXPECT_EQ(duplicatedAtBob, 0);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(stillFailed, 0);

    runVoidTask(alice.disconnect());
    runVoidTask(bob->disconnect());
    XmppSettings::setShared(XmppSettings{});
    shutdownDatabases();
}
