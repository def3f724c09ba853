/*
 * Checks how the transport turns raw bytes into whole top-level stream elements, and how it
 * behaves around connecting and TLS setup. The fixture connects it to a bare listener that never
 * writes; the tests hand bytes straight to receive(), so they choose where the chunks are cut.
 * What the transport publishes is gathered in lists by its signals, and settle() has to run
 * between receive() and a check, because publishing is queued. The last two tests work without the
 * fixture: one has no listener to connect to, the other looks only at the TLS configuration.
 */
#include "features/xmpp/io_socket_transport.h"
#include "features/xmpp/xmpp_error.h"

#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/standin_server.h"
#include "support/standin_xmpp_server.h"
#include "support/test_certificates.h"
#include "support/wait_until.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IoSocketTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The transport is given a host but no port, so the listener has to sit on 5222, the
        // standard XMPP client port, for connect() below to succeed.
        ASSERT_TRUE(m_listener.listen(QHostAddress(m_host), 5222));
        QObject::connect(&m_transport, &XmppTransport::incoming, [this](const QString& e) { elements << e; });
        QObject::connect(&m_transport, &XmppTransport::incomingError, [this](const QString& e) { errors << e; });
        QObject::connect(&m_transport, &XmppTransport::incomingEnded, [this] { ++ended; });
        ASSERT_TRUE(runVoidTask(m_transport.connect()));
    }

    // The transport publishes what a receiving step found through queued calls; one queued after them runs last.
    void settle()
    {
        bool reached = false;
        QMetaObject::invokeMethod(
            &m_transport, [&reached] { reached = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&reached] { return reached; }));
    }

    FakeClock m_clock;
    // Declared ahead of m_transport, whose initializer reads it; members are initialized in the
    // order of their declaration.
    QString m_host = StandinServer::freshLoopbackHost();
    QTcpServer m_listener;
    XmppSettings m_settings;
    IoSocketTransport m_transport{m_host, m_settings};
    QStringList elements;
    QStringList errors;
    int ended = 0;
};

TEST_F(IoSocketTransportTest, CharacterCutBetweenChunksIsPublishedWhole)
{
    const QByteArray bytes = QStringLiteral("<message><body>你好</body></message>").toUtf8();
    // The character is the bytes E4 BD A0 and begins at index 15, so the cut is 16: the first
    // chunk ends with E4 and the second starts with BD A0. Decoding each chunk by itself would
    // damage the character.
    const qsizetype cut = bytes.indexOf("\xe4\xbd") + 1; // inside the first character
    m_transport.receive(bytes.left(cut));
    settle();
    EXPECT_TRUE(elements.isEmpty());
    m_transport.receive(bytes.mid(cut));
    settle();
    EXPECT_EQ(elements, QStringList{QStringLiteral("<message><body>你好</body></message>")});
}

TEST_F(IoSocketTransportTest, StanzaCutAtEachByteOfItsMultiByteCharactersIsPublishedWhole)
{
    const QString stanza = QString::fromUtf8("<message id='é'><body>你😀</body></message>");
    const QByteArray bytes = stanza.toUtf8();
    // The stanza is 47 bytes long, so the cuts run from 1 to 46 and it is sent 46 times in a row.
    // That covers cuts inside the two, three and four byte characters as well as inside tags.
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        m_transport.receive(bytes.left(cut));
        m_transport.receive(bytes.mid(cut));
    }
    settle();
    EXPECT_EQ(elements, QStringList(QList<QString>(bytes.size() - 1, stanza)));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(IoSocketTransportTest, TenThousandSmallStanzasInOneChunkArePublishedInOrder)
{
    QByteArray chunk;
    QStringList expected;
    for (int i = 0; i < 10'000; ++i) {
        const QString stanza = QStringLiteral("<presence from='b@localhost/%1' type='unavailable'/>").arg(i);
        chunk += stanza.toUtf8();
        expected << stanza;
    }
    m_transport.receive(chunk);
    settle();
    EXPECT_EQ(elements, expected);
}

TEST_F(IoSocketTransportTest, MalformedBytesBecomeReplacementCharacters)
{
    // The literal is split before "b" because b is a hex digit: written together, the compiler
    // would read it as part of the \xfe escape.
    m_transport.receive(QByteArray("<body>a\xff\xfe") + "b</body>");
    settle();
    // EF BF BD is U+FFFD in UTF-8. One is expected for each of the two bad bytes, and the element
    // around them is still published.
    EXPECT_EQ(elements, QStringList{QString::fromUtf8("<body>a\xef\xbf\xbd\xef\xbf\xbd"
                                                      "b</body>")});
}

TEST_F(IoSocketTransportTest, ChunkWithOneStanzaAndHalfTheNext)
{
    // Neither the XML declaration, the stream header nor the blanks are published as elements. The
    // open <b> is held until its end tag comes.
    m_transport.receive("<?xml version='1.0'?><stream:stream xmlns='jabber:client'>  <a/><b>half");
    settle();
    EXPECT_EQ(elements, QStringList{"<a/>"});
    m_transport.receive("</b> ");
    settle();
    EXPECT_EQ(elements, (QStringList{"<a/>", "<b>half</b>"}));
    EXPECT_EQ(ended, 0);
}

TEST_F(IoSocketTransportTest, OversizedElementEndsTheStream)
{
    // An element of tags that never closes, in TCP-sized chunks, up to just past the limit.
    const QByteArray element = "<message><body>" + QByteArray("<a/>").repeated((1 << 20) / 4);
    // The element has 15 characters of opening tags and 262144 times 4 of content, 1048591 in all,
    // against a limit of 1048576. No single chunk is near the limit, so it must be counted over
    // all the chunks held.
    for (qsizetype at = 0; at < element.size(); at += 1460)
        m_transport.receive(element.mid(at, 1460));
    settle();
    EXPECT_EQ(errors, QStringList{"stanza larger than 1048576 characters"});
    EXPECT_EQ(ended, 1);
    m_transport.receive("<a/>");
    settle();
    EXPECT_TRUE(elements.isEmpty()) << "nothing after the end";
}

TEST_F(IoSocketTransportTest, StrayEndTagEndsTheStreamAsAFailure)
{
    // The end tag closes nothing that is open. What came before it is still published, what
    // follows is dropped, and the error comes with exactly one end.
    m_transport.receive("<a/></message><b/>");
    settle();
    EXPECT_EQ(elements, QStringList{"<a/>"});
    EXPECT_EQ(errors, QStringList{"unreadable stream markup"});
    EXPECT_EQ(ended, 1);
}

TEST_F(IoSocketTransportTest, ClosingStreamTagEndsIncoming)
{
    m_transport.receive("<a/></stream:stream><b/>");
    settle();
    EXPECT_EQ(elements, QStringList{"<a/>"});
    EXPECT_EQ(ended, 1);
}

TEST(IoSocketTransportConnectTest, RefusedConnectAndSendWithoutSocketFail)
{
    FakeClock clock;
    IoSocketTransport transport(StandinServer::freshLoopbackHost(), XmppSettings{});
    // A try block rather than EXPECT_THROW, because the text of the error is checked too.
    try {
        runVoidTask(transport.send("x"));
        FAIL();
    } catch (const XmppError& e) {
        EXPECT_EQ(e.text(), "socket not connected");
    }
    EXPECT_THROW(runVoidTask(transport.connect()), XmppError);
    EXPECT_FALSE(transport.hasSocket());
    // Without a socket startTls() answers false, while send() and connect() throw.
    EXPECT_EQ(runTask(transport.startTls()), std::optional<bool>(false));
}

} // namespace

// Adding roots turns off the system's roots loaded on demand: without extra roots the configuration stays the
// system's, so a server the system trusts is trusted here too.
TEST(IoSocketTransportConnectTest, TlsConfigurationKeepsTheSystemRootsUnlessRootsAreAdded)
{
    QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    // The default configuration is brought to the peer verification that tlsConfiguration() sets,
    // so that the comparison can only fail over something else, such as the roots.
    system.setPeerVerifyMode(QSslSocket::VerifyPeer);
    EXPECT_TRUE(IoSocketTransport::tlsConfiguration({}) == system);

    QTemporaryDir dir;
    const TestCertificates certificates = TestCertificates::make(dir.path(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(certificates.isValid());
    const QSslConfiguration withExtra = IoSocketTransport::tlsConfiguration({certificates.ca});
    EXPECT_TRUE(withExtra.caCertificates().contains(certificates.ca));
    EXPECT_EQ(withExtra.peerVerifyMode(), QSslSocket::VerifyPeer);
}
