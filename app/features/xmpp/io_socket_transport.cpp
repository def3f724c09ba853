/*
 * Runs one XMPP connection over a TCP socket, from the first dial through the in-place TLS upgrade
 * to the close. Bytes go from the socket into a stream reader that cuts them into elements, and
 * these leave as queued signals, so listeners run outside the read loop. Coroutines wait on wakes
 * that socket signals, time limits or close resolve, and after each wait they check that the
 * transport still exists. The order is connect, send, then startTls before anything confidential.
 * Once the incoming side has ended it is never reopened, so each connection needs a new transport.
 */
#include "io_socket_transport.h"

#include "xmpp_error.h"
#include "xmpp_log.h"
#include "xmpp_stanzas.h"
#include "xmpp_xml.h"

#include "core/utils/async.h"

#include <QSslConfiguration>

namespace {

// Removes the temporary connections of one wait, even when the transport went away meanwhile.
class WaitScope {
public:
    explicit WaitScope(QObject* parent)
        : m_context(new QObject(parent))
    {
    }
    // The context is a child of the socket, so if the socket dies during the wait the context dies
    // with it. The QPointer is then null and the delete does nothing, where a raw pointer would be
    // deleted twice.
    ~WaitScope() { delete m_context.data(); }
    QObject* context() const { return m_context; }

private:
    QPointer<QObject> m_context;
};

// Whole seconds, rounded down: 1500 ms gives "1s" and 999 ms gives "0s".
QString secondsText(qint64 ms) { return QString::number(ms / 1000) + u's'; }

} // namespace

IoSocketTransport::IoSocketTransport(QString host, XmppSettings settings, QObject* parent)
    : XmppTransport(parent)
    , m_host(std::move(host))
    , m_settings(std::move(settings))
    , m_reader(m_settings.maxElementChars)
{
}

IoSocketTransport::~IoSocketTransport() { wakeAllPending(QStringLiteral("transport closed")); }

XmppWake IoSocketTransport::pendingWake()
{
    // Finished wakes are swept out here, so the list holds little more than the waits still
    // running. The copy kept in the list is what lets wakeAllPending end a wait from outside.
    std::erase_if(m_pending, [](const XmppWake& w) { return w.isDone(); });
    XmppWake wake;
    m_pending.push_back(wake);
    return wake;
}

void IoSocketTransport::wakeAllPending(const QString& error)
{
    // The list is emptied before the first wake fails, so code that resumes and registers a new
    // wake doesn't change the list being walked.
    for (const XmppWake& wake : std::exchange(m_pending, {}))
        wake.fail(error);
    // The wake for the TLS go-ahead is not in the pending list and has to be failed separately.
    m_proceedWake.fail(error);
}

QSslConfiguration IoSocketTransport::tlsConfiguration(const QList<QSslCertificate>& extraCaCertificates)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Adding certificates, even none, turns off the loading of the system's roots on demand, and with it every
    // server whose certificate the system trusts.
    if (!extraCaCertificates.isEmpty())
        config.addCaCertificates(extraCaCertificates);
    // A certificate that doesn't verify makes the handshake fail; startTls turns that into an
    // exception.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QCoro::Task<> IoSocketTransport::connect()
{
    const QPointer<QObject> self(this);
    auto* socket = new QSslSocket(this);
    m_socket = socket;
    socket->setSslConfiguration(tlsConfiguration(m_settings.extraCaCertificates));
    // The certificate is checked against the host that was dialled. This has to be in place before
    // startTls begins the encryption.
    socket->setPeerVerifyName(m_host);

    XmppWake wake = pendingWake();
    XmppWakeReason reason;
    {
        WaitScope scope(socket);
        // The signals are connected before connectToHost, so an early failure can't slip past the
        // wait.
        QObject::connect(socket, &QAbstractSocket::connected, scope.context(), [wake] { wake.ready(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, scope.context(),
                         [wake, socket] { wake.fail(socket->errorString()); });
        TimerHandle limit = wake.limit(m_settings.connectTimeoutMs);
        socket->connectToHost(m_host, m_settings.port);
        reason = co_await wake.wait();
        limit.cancel();
    }
    ensureAlive(self);
    // A changed m_socket means that close, or another connect, took over during the wait. Only a
    // socket that is still the current one is aborted and deleted here; otherwise whoever replaced
    // it has dealt with it.
    if (reason.kind != XmppWakeReason::Kind::Ready || m_socket != socket) {
        if (m_socket == socket) {
            socket->abort();
            socket->deleteLater();
            m_socket = nullptr;
        }
        if (reason.kind == XmppWakeReason::Kind::TimedOut)
            throw XmppError(QStringLiteral("connect to %1:%2 timed out after %3")
                                .arg(m_host)
                                .arg(m_settings.port)
                                .arg(secondsText(m_settings.connectTimeoutMs)));
        throw XmppError(
            QStringLiteral("connect to %1:%2 failed: %3").arg(m_host).arg(m_settings.port).arg(reason.error));
    }
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_reader.restart();
    m_reading = true;
    subscribe();
}

void IoSocketTransport::subscribe()
{
    QSslSocket* socket = m_socket;
    // The connections are recorded so that startTls can detach the regular handlers during the
    // handshake and attach them again afterwards.
    m_subscriptions.push_back(QObject::connect(socket, &QIODevice::readyRead, this, &IoSocketTransport::onReadyRead));
    m_subscriptions.push_back(QObject::connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] {
        publishError(QStringLiteral("socket error: ") + socket->errorString());
    }));
    m_subscriptions.push_back(QObject::connect(socket, &QAbstractSocket::disconnected, this, [this] {
        XmppLog::write(QStringLiteral("[XMPP] socket closed by peer; received=%1 chars").arg(m_reader.receivedChars()));
        endIncoming();
    }));
}

void IoSocketTransport::unsubscribe()
{
    for (const QMetaObject::Connection& c : std::exchange(m_subscriptions, {}))
        QObject::disconnect(c);
}

void IoSocketTransport::onReadyRead()
{
    if (m_socket)
        receive(m_socket->readAll());
}

void IoSocketTransport::receive(const QByteArray& chunk)
{
    // Chunks that arrive before connect has succeeded or after the incoming side has ended are
    // ignored.
    if (!m_reading || m_incomingClosed)
        return;
    const XmppStreamReader::Result read = m_reader.feed(chunk);
    // Elements are queued before the end of the stream is handled, so listeners get the last
    // complete elements ahead of incomingEnded.
    for (const QString& element : read.elements)
        publish(element);
    if (read.proceed) {
        // RFC 6120 5.4.3.3: nothing received in clear counts once the upgrade starts.
        ++m_epoch;
        m_proceedWake.ready();
    }
    switch (read.end) {
    case XmppStreamReader::End::None:
        break;
    case XmppStreamReader::End::Closed:
        XmppLog::write(QStringLiteral("[XMPP] stream closed by peer; received=%1 chars").arg(m_reader.receivedChars()));
        endIncoming();
        break;
    case XmppStreamReader::End::Broken:
        // The error has to be published before endIncoming, because publishError is silent once
        // the incoming side is closed.
        publishError(QStringLiteral("unreadable stream markup"));
        endIncoming();
        break;
    case XmppStreamReader::End::TooLarge:
        publishError(QStringLiteral("stanza larger than %1 characters").arg(m_settings.maxElementChars));
        endIncoming();
        break;
    }
}

void IoSocketTransport::publish(const QString& element)
{
    if (m_incomingClosed)
        return;
    // The queued call keeps its own copy of the element and the epoch at reading time. Qt discards
    // the call if the transport is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, element, epoch = m_epoch] {
            if (epoch == m_epoch)
                emit incoming(element);
        },
        Qt::QueuedConnection);
}

void IoSocketTransport::publishError(const QString& error)
{
    if (m_incomingClosed)
        return;
    QMetaObject::invokeMethod(
        this, [this, error] { emit incomingError(error); }, Qt::QueuedConnection);
}

void IoSocketTransport::endIncoming()
{
    if (m_incomingClosed)
        return;
    // Setting the flag first makes incomingEnded go out once, even when the stream's closing tag,
    // the socket's disconnect and close all lead here.
    m_incomingClosed = true;
    QMetaObject::invokeMethod(
        this, [this] { emit incomingEnded(); }, Qt::QueuedConnection);
}

QCoro::Task<> IoSocketTransport::send(QString text)
{
    const QPointer<QObject> self(this);
    QPointer<QSslSocket> socket = m_socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        throw XmppError(QStringLiteral("socket not connected"));
    const QByteArray bytes = text.toUtf8();
    if (socket->write(bytes) != bytes.size())
        throw XmppError(QStringLiteral("write failed: ") + socket->errorString());
    // write only fills Qt's buffers, so the loop waits until both the plain and the encrypted
    // buffer are empty. Each wake just means some progress, after which the sizes are checked
    // again.
    while (socket && socket->state() == QAbstractSocket::ConnectedState &&
           (socket->bytesToWrite() > 0 || socket->encryptedBytesToWrite() > 0)) {
        XmppWake wake = pendingWake();
        XmppWakeReason reason;
        {
            WaitScope scope(socket);
            QObject::connect(socket, &QIODevice::bytesWritten, scope.context(), [wake] { wake.ready(); });
            QObject::connect(socket, &QSslSocket::encryptedBytesWritten, scope.context(), [wake] { wake.ready(); });
            QObject::connect(socket, &QAbstractSocket::errorOccurred, scope.context(),
                             [wake, socket] { wake.fail(socket->errorString()); });
            QObject::connect(socket, &QAbstractSocket::disconnected, scope.context(),
                             [wake] { wake.fail(QStringLiteral("socket not connected")); });
            // The limit starts afresh on each round, so it bounds the time without progress and
            // not the whole send.
            TimerHandle limit = wake.limit(m_settings.handshakeWaitMs);
            reason = co_await wake.wait();
            limit.cancel();
        }
        ensureAlive(self);
        if (reason.kind == XmppWakeReason::Kind::TimedOut)
            throw XmppError(QStringLiteral("write timed out"));
        if (reason.kind == XmppWakeReason::Kind::Failed)
            throw XmppError(QStringLiteral("write failed: ") + reason.error);
    }
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        throw XmppError(QStringLiteral("socket not connected"));
}

QCoro::Task<bool> IoSocketTransport::startTls()
{
    const QPointer<QObject> self(this);
    if (!m_socket)
        co_return false;
    // The reader must expect the go-ahead before the request leaves, since the answer may arrive
    // while send is still waiting.
    m_reader.setAwaitingProceed(true);
    // An earlier wake may already be resolved and would end the wait at once, so each upgrade
    // starts with a new one.
    m_proceedWake = XmppWake();
    XmppWake proceed = m_proceedWake;
    const QString request = XmppStanzas::startTls();
    co_await guarded(this, send(request));
    TimerHandle proceedLimit = proceed.limit(m_settings.proceedTimeoutMs);
    const XmppWakeReason proceedReason = co_await proceed.wait();
    proceedLimit.cancel();
    ensureAlive(self);
    m_reader.setAwaitingProceed(false);
    QPointer<QSslSocket> socket = m_socket;
    if (proceedReason.kind != XmppWakeReason::Kind::Ready || !socket)
        co_return false;

    // The regular handlers are detached so that handshake traffic doesn't reach the stream reader
    // and errors are reported through this wait alone.
    unsubscribe();
    // Bytes behind the go-ahead that the socket has already read are clear text too: never read them.
    socket->skip(socket->bytesAvailable());

    XmppWake wake = pendingWake();
    XmppWakeReason reason;
    {
        WaitScope scope(socket);
        QObject::connect(socket, &QSslSocket::encrypted, scope.context(), [wake] { wake.ready(); });
        // No certificate error is ignored here; their texts are joined with "; " into the reason
        // of the failure.
        QObject::connect(socket, &QSslSocket::sslErrors, scope.context(), [wake](const QList<QSslError>& errors) {
            QStringList texts;
            for (const QSslError& e : errors)
                texts << e.errorString();
            wake.fail(texts.join(QStringLiteral("; ")));
        });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, scope.context(),
                         [wake, socket] { wake.fail(socket->errorString()); });
        QObject::connect(socket, &QAbstractSocket::disconnected, scope.context(),
                         [wake] { wake.fail(QStringLiteral("connection closed")); });
        TimerHandle limit = wake.limit(m_settings.tlsTimeoutMs);
        socket->startClientEncryption();
        reason = co_await wake.wait();
        limit.cancel();
    }
    ensureAlive(self);
    if (reason.kind == XmppWakeReason::Kind::TimedOut)
        throw XmppError(QStringLiteral("TLS negotiation timed out after ") + secondsText(m_settings.tlsTimeoutMs));
    if (reason.kind == XmppWakeReason::Kind::Failed || !socket || m_socket != socket)
        throw XmppError(QStringLiteral("TLS negotiation failed: ") + reason.error);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // A new XML stream begins after the handshake, so parser state left over from the clear stream
    // must not carry into it.
    m_reader.restart();
    subscribe();
    // Anything the server sent right after the handshake is already decrypted and waiting.
    if (socket->bytesAvailable() > 0)
        onReadyRead();
    co_return true;
}

QCoro::Task<> IoSocketTransport::close()
{
    // Waiting coroutines are failed first, so a connect, send or startTls in progress ends without
    // running into its time limit.
    wakeAllPending(QStringLiteral("transport closed"));
    m_reader.setAwaitingProceed(false);
    unsubscribe();
    if (QSslSocket* socket = m_socket) {
        // The member is cleared before the abort, so code that resumes sees that this socket is no
        // longer current.
        m_socket = nullptr;
        socket->abort();
        socket->deleteLater();
    }
    m_reading = false;
    endIncoming();
    co_return;
}
