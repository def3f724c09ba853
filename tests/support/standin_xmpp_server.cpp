/*
 * Plays the server side of an XMPP login over real sockets, following a script the test may change
 * at any time. Each accepted socket gets a Connection, whose bytes are decoded, cut into whole
 * stanzas, recorded and passed to handle. A client moves through three phases, clear, TLS and
 * authenticated, and opens a new stream after each change; openStream offers the features that fit
 * the phase. The test's own sends and drops go to the connection accepted last. Everything runs on
 * the event loop of the owning thread, so the test must keep that loop turning.
 */
#include "support/standin_xmpp_server.h"

#include "features/xmpp/xmpp_xml.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>

namespace {

// Hands out TLS-capable sockets for accepted connections.
class SslTcpServer final : public QTcpServer {
public:
    // Must be set before listen(), as every accepted connection calls it without a check. It
    // receives the raw descriptor, so the socket can be created as a QSslSocket instead of the
    // plain one QTcpServer would make.
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

// How far a connection has come; it decides which features the next stream header is answered
// with.
enum class Phase { Initial, Tls, Authed };

} // namespace

// State of one client. Entries stay in m_connections until the server is destroyed, even after the
// socket closes, so connectionCount() counts all connections ever accepted.
struct StandinXmppServer::Connection {
    // Turns null when the socket object is deleted, which is why users of it check first.
    QPointer<QSslSocket> socket;
    QString buffer;
    // Kept per connection because it remembers a UTF-8 character split between two reads: C3 at
    // the end of one and A9 at the start of the next still give one "é".
    QStringDecoder decoder{QStringDecoder::Utf8};
    Phase phase = Phase::Initial;
    QString user;
    QString fullAddress;
};

StandinXmppServer::StandinXmppServer(QString host, TestCertificates certificates, quint16 port)
    : m_host(std::move(host))
    , m_certificates(std::move(certificates))
{
    auto* server = new SslTcpServer;
    server->setParent(this);
    server->onIncoming = [this](qintptr descriptor) {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        // The certificate and key are put in place now, while the socket is still in clear, ready
        // for startServerEncryption() later. VerifyNone means that no client certificate is asked
        // for.
        QSslConfiguration config = socket->sslConfiguration();
        config.setLocalCertificate(m_certificates.serverCert);
        config.setPrivateKey(m_certificates.serverKey);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(config);
        accept(socket);
    };
    m_server = server;
    m_server->listen(QHostAddress(m_host), port);
}

StandinXmppServer::~StandinXmppServer()
{
    // The sockets are children of this object and are deleted only by the base destructor, after
    // m_connections is gone. Aborting here closes them while their Connection entries still exist.
    for (auto& c : m_connections) {
        if (c->socket)
            c->socket->abort();
    }
}

bool StandinXmppServer::isListening() const { return m_server->isListening(); }

QStringList StandinXmppServer::receivedMatching(const QString& prefix) const
{
    QStringList out;
    for (const QString& s : m_received) {
        if (s.startsWith(prefix))
            out << s;
    }
    return out;
}

// Looks at the last accepted connection alone; an older one that is still open does not count.
bool StandinXmppServer::newestIsOpen() const
{
    return !m_connections.empty() && m_connections.back()->socket &&
           m_connections.back()->socket->state() == QAbstractSocket::ConnectedState;
}

void StandinXmppServer::accept(QSslSocket* socket)
{
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    // The lambda keeps this raw pointer. It stays valid when the vector grows, because the
    // Connection is on the heap and only its unique_ptr moves.
    Connection* c = connection.get();
    m_connections.push_back(std::move(connection));
    connect(socket, &QIODevice::readyRead, this, [this, c] { onReadyRead(c); });
}

// Gives the XML the quote style of the script: the literals are written with double quotes, and
// Quotes::Single turns xmlns="x" into xmlns='x'. Callers convert the template before filling in
// ids and addresses, so quotes inside those values are left alone.
QString StandinXmppServer::q(const QString& text) const
{
    if (m_script.quotes == Quotes::Double)
        return text;
    QString out = text;
    return out.replace(u'"', u'\'');
}

void StandinXmppServer::write(Connection* c, const QString& text)
{
    if (c->socket)
        c->socket->write(text.toUtf8());
}

// Answers each stream header of the client with a header and the features of the current phase.
// Before TLS the script decides what is offered, which may be nothing; under TLS it is PLAIN, and
// after login resource binding. The stream id is built from the number of connections so far, so
// the first one gets "s1" while it is alone.
void StandinXmppServer::openStream(Connection* c)
{
    QString features;
    switch (c->phase) {
    case Phase::Initial:
        if (m_script.offerStartTls)
            features += QStringLiteral("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"><required/></starttls>");
        if (m_script.mechanismsBeforeTls)
            features += QStringLiteral("<mechanisms xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><mechanism>PLAIN"
                                       "</mechanism></mechanisms>");
        break;
    case Phase::Tls:
        features = QStringLiteral("<mechanisms xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><mechanism>PLAIN</mechanism>"
                                  "</mechanisms>");
        break;
    case Phase::Authed:
        features = QStringLiteral("<bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\"/>");
        break;
    }
    write(c, q(QStringLiteral("<?xml version=\"1.0\"?>\n<stream:stream xmlns=\"jabber:client\" "
                              "xmlns:stream=\"http://etherx.jabber.org/streams\" id=\"s%1\" from=\"localhost\" "
                              "version=\"1.0\">"))
                     .arg(m_connections.size()) +
                 q(QStringLiteral("<stream:features>%1</stream:features>").arg(features)));
    if (c->phase == Phase::Initial)
        write(c, m_script.clearAfterFeatures);
}

void StandinXmppServer::onReadyRead(Connection* c)
{
    if (!c->socket)
        return;
    c->buffer += c->decoder.decode(c->socket->readAll());
    // One read may bring several stanzas or only part of one. The loop takes whole items off the
    // front and returns when the rest is incomplete, leaving it in the buffer for the next read.
    for (;;) {
        QStringView view(c->buffer);
        qsizetype lead = 0;
        while (lead < view.size() && view[lead].isSpace())
            ++lead;
        // Counts white space between stanzas, such as keep-alive blanks, one per character: two
        // line feeds add 2. White space inside a stanza is not counted.
        m_blanks += static_cast<int>(lead);
        c->buffer.remove(0, lead);
        if (c->buffer.startsWith(u"<?xml")) {
            const qsizetype end = c->buffer.indexOf(u"?>");
            if (end < 0)
                return;
            c->buffer.remove(0, end + 2);
            continue;
        }
        // The stream element stays open for the whole session, so it can't be taken as a complete
        // element; its start tag alone is cut off at the first ">".
        if (c->buffer.startsWith(u"<stream:stream")) {
            const qsizetype end = c->buffer.indexOf(u'>');
            if (end < 0)
                return;
            m_received << c->buffer.left(end + 1);
            c->buffer.remove(0, end + 1);
            openStream(c);
            continue;
        }
        const XmlTake t = xmlTakeNext(c->buffer);
        if (t.kind != XmlTake::Kind::Element) {
            // Skipped input is removed and the loop goes on; every other kind that is not an
            // element waits for more data.
            if (t.kind == XmlTake::Kind::Skipped) {
                c->buffer.remove(0, t.consumed);
                continue;
            }
            return;
        }
        // Copied out before the removal, because both offsets refer to the buffer as it was when
        // scanned.
        const QString stanza = c->buffer.mid(t.elementStart, t.elementLength);
        c->buffer.remove(0, t.consumed);
        m_received << stanza;
        handle(c, stanza);
        if (!c->socket)
            return;
    }
}

// Picks the reaction by how the stanza starts. One that matches no branch gets no answer and is
// only found in received().
void StandinXmppServer::handle(Connection* c, const QString& stanza)
{
    if (stanza.startsWith(u"<starttls")) {
        switch (m_script.tlsAnswer) {
        case TlsAnswer::Proceed:
            write(c, q(QStringLiteral("<proceed xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>")) +
                         m_script.clearAfterProceed);
            // Sends the clear text on its way before encryption begins. The buffer and the decoder
            // then start anew, so nothing read in clear is carried into the encrypted stream, and
            // the phase is set before the client's next header arrives.
            c->socket->flush();
            c->buffer.clear();
            c->decoder = QStringDecoder(QStringDecoder::Utf8);
            c->phase = Phase::Tls;
            c->socket->startServerEncryption();
            break;
        case TlsAnswer::Failure:
            write(c, q(QStringLiteral("<failure xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>")));
            break;
        // The client is left waiting in clear, which lets a test reach its timeout.
        case TlsAnswer::Silent:
            break;
        }
        return;
    }
    if (stanza.startsWith(u"<auth")) {
        const QByteArray plain = QByteArray::fromBase64(xmlText(stanza, u"auth").toLatin1());
        // SASL PLAIN is an identity, a user and a password split by zero bytes: "\0alice\0secret"
        // gives "", "alice" and "secret". With another number of parts the attempt is still
        // recorded, with empty user and password.
        const QList<QByteArray> parts = plain.split('\0');
        Auth auth;
        if (parts.size() == 3) {
            auth.user = QString::fromUtf8(parts[1]);
            auth.password = QString::fromUtf8(parts[2]);
        }
        auth.encrypted = c->socket->isEncrypted();
        // Recorded before the script or the accounts are looked at, so auths() also lists refused
        // and unanswered attempts.
        m_auths << auth;
        if (!m_script.answerAuth)
            return;
        // contains() is needed because value() gives an empty text for an unknown user, which
        // would match an empty password.
        if (m_script.accounts.contains(auth.user) && m_script.accounts.value(auth.user) == auth.password) {
            c->user = auth.user;
            c->phase = Phase::Authed;
            write(c, q(QStringLiteral("<success xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"/>")));
        } else {
            write(c, q(QStringLiteral("<failure xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"><not-authorized/>"
                                      "</failure>")));
        }
        return;
    }
    if (stanza.startsWith(u"<iq") && stanza.contains(u"urn:ietf:params:xml:ns:xmpp-bind")) {
        const QString id = xmlAttr(stanza, u"id");
        const QString resource = xmlText(stanza, u"resource");
        // A refused bind records no resource and leaves fullAddress as it was.
        if (m_script.bindError) {
            write(c, q(QStringLiteral("<iq type=\"error\" id=\"%1\"><error type=\"cancel\"><not-allowed "
                                      "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>"))
                         .arg(id));
            return;
        }
        m_boundResources << resource;
        // The user alice with the resource "desk" becomes alice@localhost/desk, whatever address
        // the server listens on.
        c->fullAddress = c->user + QStringLiteral("@localhost/") + resource;
        write(c, q(QStringLiteral("<iq type=\"result\" id=\"%1\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
                                  "<jid>%2</jid></bind></iq>"))
                     .arg(id, c->fullAddress));
        if (!m_script.afterBind.isEmpty())
            write(c, m_script.afterBind);
        return;
    }
    if (stanza.startsWith(u"<presence") && m_script.echoPresence) {
        const QString from = m_script.echoFrom.isEmpty() ? c->fullAddress : m_script.echoFrom;
        write(c, q(QStringLiteral("<presence from=\"%1\" to=\"%2\"/>")).arg(from, c->fullAddress));
    }
}

// The text goes out exactly as given, without the script's quote style; with no connection yet it
// is dropped.
void StandinXmppServer::send(const QString& text)
{
    if (!m_connections.empty())
        write(m_connections.back().get(), text);
}

// The condition becomes the element name, so "conflict" sends <conflict .../> inside the error.
// disconnectFromHost() waits for pending data to be written, so the error leaves before the
// connection closes.
void StandinXmppServer::sendStreamError(const QString& condition)
{
    send(QStringLiteral("<stream:error><%1 xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>"
                        "</stream:stream>")
             .arg(condition));
    if (!m_connections.empty() && m_connections.back()->socket)
        m_connections.back()->socket->disconnectFromHost();
}

// Closes without </stream:stream>, so the client sees the connection end in the middle of a
// stream.
void StandinXmppServer::dropConnection()
{
    if (!m_connections.empty() && m_connections.back()->socket)
        m_connections.back()->socket->disconnectFromHost();
}
