/*
 * Keeps an XMPP login alive: it opens a transport, negotiates TLS, signs in, routes stanzas and
 * retries after failures. Each teardown raises a generation counter, and coroutines compare it
 * after their waits so that an outdated attempt stops quietly. During the handshake, incoming
 * stanzas are held in a buffer from which the handshake picks its answers; the rest are dispatched
 * afterwards. The login counts as connected only when the server echoes the account's own
 * presence. Failures lead to a delayed retry unless the user has disconnected.
 */
#include "socket_xmpp_service.h"

#include "io_socket_transport.h"
#include "xmpp_config.h"
#include "xmpp_error.h"
#include "xmpp_log.h"
#include "xmpp_stanzas.h"
#include "xmpp_utils.h"
#include "xmpp_xml.h"

#include "core/utils/async.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

// "message len=123": what the log may say about a stanza.
QString stanzaKind(const QString& stanza)
{
    // Only the first tag name and the length are taken, so message text stays out of the log. Text
    // that doesn't start with a tag is shown as "?".
    static const QRegularExpression name(QStringLiteral("^<([A-Za-z0-9_:.-]+)"));
    const QRegularExpressionMatch m = name.match(stanza);
    return QStringLiteral("%1 len=%2").arg(m.hasMatch() ? m.captured(1) : QStringLiteral("?")).arg(stanza.size());
}

QString streamErrorCondition(const QString& stanza)
{
    // Takes the name of the first child, so "<stream:error><conflict/></stream:error>" gives
    // "conflict".
    static const QRegularExpression condition(QStringLiteral("<stream:error[^>]*>\\s*<([A-Za-z0-9-]+)"));
    const QRegularExpressionMatch m = condition.match(stanza);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("unknown");
}

QString errorText(const std::exception& e)
{
    if (const auto* x = dynamic_cast<const XmppError*>(&e))
        return x->text();
    return QString::fromUtf8(e.what());
}

} // namespace

SocketXmppService::SocketXmppService(std::shared_ptr<XmppAccount> account, QObject* parent)
    : XmppService(parent)
    , m_account(std::move(account))
    , m_settings(XmppSettings::shared())
{
}

SocketXmppService::~SocketXmppService()
{
    // The timers are cancelled and a waiting handshake is woken while the members still exist. The
    // transport is a child of this object and is destroyed with it.
    m_reconnectTimer.cancel();
    m_confirmTimer.cancel();
    m_keepaliveTimer.cancel();
    abandonHandshake();
}

void SocketXmppService::setState(XmppConnectionState state)
{
    // Setting the same state again emits nothing, so listeners see real changes only.
    if (m_state == state)
        return;
    m_state = state;
    qDebug().noquote() << "[Xmpp] state" << xmppConnectionStateText(state);
    emit stateChanged(state);
}

void SocketXmppService::publishError(const QString& error)
{
    // The signal is queued, so a listener that calls connect or disconnect doesn't do so in the
    // middle of the code reporting the error.
    QMetaObject::invokeMethod(
        this, [this, error] { emit errors(error); }, Qt::QueuedConnection);
}

QString SocketXmppService::ownBareAddress() const { return m_user + u'@' + m_settings.domain; }

QCoro::Task<> SocketXmppService::connect()
{
    const QPointer<QObject> self(this);
    const QString user = m_account->userName();
    // Without a user name no attempt starts and no retry is scheduled.
    if (user.isEmpty()) {
        qInfo().noquote() << "[Xmpp] connect skipped: username empty (not logged in)";
        setState(XmppConnectionState::disconnected);
        co_return;
    }
    // An explicit connect lifts an earlier manual stop; while that flag is set, scheduleReconnect
    // does nothing.
    m_manualStop = false;
    m_reconnectTimer.cancel();
    m_keepaliveTimer.cancel();
    setState(XmppConnectionState::connecting);

    // The teardown raises the generation, so the number for this attempt has to be read after it.
    // Read earlier, it would make the attempt look abandoned from the start.
    teardownConnection();
    m_handshakeBuffer.clear();
    // The settings are fetched again for each attempt and then stay the same while it runs.
    m_settings = XmppSettings::shared();
    m_user = user;
    const quint64 generation = m_generation;
    QString error;
    try {
        co_await attempt(generation, user);
    } catch (const OwnerGone&) {
        co_return;
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!self || generation != m_generation)
        co_return; // torn down meanwhile: whoever tore down decided what happens next
    // Here the handshake is through, but the state turns to connected in onPresence, not at this
    // point.
    if (error.isEmpty()) {
        XmppLog::write(QStringLiteral("XMPP connected: %1:%2 user=%3").arg(m_host).arg(m_settings.port).arg(user));
        co_return;
    }
    setState(XmppConnectionState::failed);
    XmppLog::write(QStringLiteral("XMPP connect failed: ") + error);
    publishError(QStringLiteral("XMPP connect failed: ") + error);
    scheduleReconnect();
}

QCoro::Task<> SocketXmppService::attempt(quint64 generation, QString user)
{
    const QPointer<QObject> self(this);
    const QString host = XmppConfig::hostOr(m_account->serverHost());
    m_host = host;
    auto* transport = new IoSocketTransport(host, m_settings, this);
    m_transport = transport;
    // A teardown during any wait may delete the transport, so it is held by a guarded pointer from
    // here on.
    QPointer<XmppTransport> guard(transport);
    co_await guarded(this, transport->connect());
    if (generation != m_generation || !guard)
        throw XmppAbandoned();

    // This is set before the signals are connected. Otherwise onData would drop the first clear
    // stanzas instead of holding them, and the handshake would wait for features in vain.
    m_handshaking = true;
    m_incomingSubscription.push_back(
        QObject::connect(transport, &XmppTransport::incoming, this, &SocketXmppService::onData));
    m_incomingSubscription.push_back(
        QObject::connect(transport, &XmppTransport::incomingError, this, &SocketXmppService::onIncomingError));
    m_incomingSubscription.push_back(
        QObject::connect(transport, &XmppTransport::incomingEnded, this, &SocketXmppService::onClosed));

    std::exception_ptr failure;
    try {
        // A failure is kept until the handshake mode is over and the held stanzas are dealt with.
        // Thrown straight on, it would leave m_handshaking set for this generation.
        co_await handshake(generation, guard, host, user);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(self);
    if (generation == m_generation) {
        m_handshaking = false;
        // The stanzas are moved into a local list because dispatching a stream error tears the
        // connection down and clears the member buffer during the loop.
        QStringList held = std::exchange(m_handshakeBuffer, {});
        if (m_layer != Layer::Secure)
            held.clear(); // read in clear: never acted on
        for (const QString& stanza : held) {
            if (generation != m_generation)
                break; // a held stanza (a stream error) ended this connection
            dispatch(stanza);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SocketXmppService::sendOn(quint64 generation, QPointer<XmppTransport> transport, QString text)
{
    // The generation is checked before and after the send: before, so that nothing is written for
    // an outdated attempt, and after, because the connection may have been replaced during the
    // wait.
    if (!transport || generation != m_generation)
        throw XmppAbandoned();
    co_await guarded(this, transport->send(text));
    if (generation != m_generation)
        throw XmppAbandoned();
}

QCoro::Task<QString> SocketXmppService::nextWhere(quint64 generation, Test test, QString what)
{
    const QPointer<QObject> self(this);
    // One deadline covers the whole search. With a limit of 10000 ms, an unrelated stanza after
    // 4000 ms leaves 6000 ms for the next wait, so a busy server can't stretch it.
    const qint64 deadline = Clock::instance().nowMs() + m_settings.handshakeWaitMs;
    for (;;) {
        if (generation != m_generation)
            throw XmppAbandoned();
        // A fault is checked before the buffer, since hold empties the buffer when it sets one.
        if (!m_handshakeFault.isEmpty())
            throw XmppError(m_handshakeFault);
        // The first match is taken from any position and the others keep their order, so they can
        // be matched by a later step or dispatched after the handshake.
        for (qsizetype i = 0; i < m_handshakeBuffer.size(); ++i) {
            if (test(m_handshakeBuffer[i]))
                co_return m_handshakeBuffer.takeAt(i);
        }
        const qint64 left = deadline - Clock::instance().nowMs();
        if (left <= 0)
            throw XmppError(
                QStringLiteral("no %1 from the server within %2s").arg(what).arg(m_settings.handshakeWaitMs / 1000));
        XmppWake waiter;
        // This is where hold and abandonHandshake find the waiter. The outcome of the wait isn't
        // looked at, because the next round checks the generation, fault, buffer and time itself.
        m_waiter = waiter;
        TimerHandle limit = waiter.limit(left);
        co_await waiter.wait();
        limit.cancel();
        ensureAlive(self);
        m_waiter.reset();
    }
}

QCoro::Task<> SocketXmppService::handshake(quint64 generation, QPointer<XmppTransport> transport, QString host,
                                           QString user)
{
    // Every argument of an awaited call is a named local: temporaries inside co_await expressions are not safe
    // with every compiler we build with.
    const QString port = QString::number(m_settings.port);
    const QString openStream = XmppStanzas::openStream(m_settings.domain);
    // These tests look for plain substrings; the bind answer further down is matched more
    // strictly, by its id.
    const Test hasFeatures = [](const QString& s) { return s.contains(u"features"); };
    const Test hasMechanisms = [](const QString& s) { return s.contains(u"features") && s.contains(u"<mechanisms"); };
    const Test isAuthAnswer = [](const QString& s) { return s.contains(u"<success") || s.contains(u"<failure"); };

    XmppLog::write(QStringLiteral("handshake: send open stream to ") + host + u':' + port);
    co_await sendOn(generation, transport, openStream);
    const QString featuresWhat = QStringLiteral("stream features");
    const QString features = co_await nextWhere(generation, hasFeatures, featuresWhat);
    XmppLog::write(QStringLiteral("handshake: got features len=%1").arg(features.size()));

    if (!features.contains(u"<starttls")) {
        if (!features.contains(u"<mechanisms"))
            throw XmppError(QStringLiteral("no SASL mechanisms in stream features: ") + features);
        // The password never travels over an unencrypted stream.
        throw XmppError(QStringLiteral("server offers no STARTTLS; refusing to authenticate without TLS"));
    }
    XmppLog::write(QStringLiteral("handshake: server requires STARTTLS, upgrading"));
    if (!transport)
        throw XmppAbandoned();
    // What the server sent in clear besides the features is dropped, and so is whatever arrives until the stream
    // runs over TLS.
    m_handshakeBuffer.clear();
    // The layer changes before the wait begins, because onData runs during the upgrade and drops
    // stanzas while it is Upgrading.
    m_layer = Layer::Upgrading;
    const bool upgraded = co_await guarded(this, transport->startTls());
    if (generation != m_generation)
        throw XmppAbandoned();
    if (!upgraded)
        throw XmppError(QStringLiteral("STARTTLS upgrade failed or timed out"));
    // It has to be Secure before the stream is reopened. While it was still Upgrading, onData
    // would drop the new features and the next step would time out.
    m_layer = Layer::Secure;
    XmppLog::write(QStringLiteral("handshake: STARTTLS upgraded, reopening stream"));
    co_await sendOn(generation, transport, openStream);
    const QString mechanismsWhat = QStringLiteral("SASL mechanisms");
    co_await nextWhere(generation, hasMechanisms, mechanismsWhat);
    XmppLog::write(QStringLiteral("handshake: got SASL mechanisms after TLS"));

    // The password is read only now, after the upgrade has succeeded.
    const QString authRequest = XmppStanzas::authPlain(user, m_account->password());
    co_await sendOn(generation, transport, authRequest);
    XmppLog::write(QStringLiteral("handshake: sent SASL PLAIN user=") + user);
    const QString authWhat = QStringLiteral("SASL answer");
    const QString auth = co_await nextWhere(generation, isAuthAnswer, authWhat);
    XmppLog::write(QStringLiteral("handshake: auth resp len=%1 kind=%2")
                       .arg(auth.size())
                       .arg(auth.contains(u"<failure") ? QStringLiteral("failure") : QStringLiteral("success")));
    if (auth.contains(u"<failure"))
        throw XmppError(QStringLiteral("SASL authentication failed: ") + auth);

    // XMPP starts a new stream after successful authentication, and the server then announces a
    // new set of features.
    co_await sendOn(generation, transport, openStream);
    const QString postAuthWhat = QStringLiteral("stream features after authentication");
    co_await nextWhere(generation, hasFeatures, postAuthWhat);
    XmppLog::write(QStringLiteral("handshake: post-auth features ok"));

    // The id comes from the clock, so at 5000 ms it is "bind-5000". Another iq that arrives
    // meanwhile doesn't match and stays held.
    const QString requestId = QStringLiteral("bind-") + QString::number(Clock::instance().nowMs());
    const QString bindRequest = XmppStanzas::bind(requestId, m_account->getOrCreateResource());
    co_await sendOn(generation, transport, bindRequest);
    const Test isBindAnswer = [requestId](const QString& s) {
        return s.startsWith(u"<iq") && xmlAttr(s, u"id") == requestId;
    };
    const QString bindWhat = QStringLiteral("bind answer");
    const QString bound = co_await nextWhere(generation, isBindAnswer, bindWhat);
    if (xmlAttr(bound, u"type") == u"error")
        throw XmppError(QStringLiteral("resource bind failed: ") + bound);

    // The server's echo of this presence is what onPresence takes as the confirmation of the
    // login.
    const QString presence = XmppStanzas::presence();
    co_await sendOn(generation, transport, presence);
    m_confirmTimer.cancel();
    // An echo that arrives while the presence is still being sent is held, because m_handshaking
    // is still set. The attempt dispatches it after this timer is armed, so onPresence can cancel
    // the timer.
    m_confirmTimer = Clock::instance().singleShot(m_settings.confirmTimeoutMs, this, [this] { onConfirmTimeout(); });
}

void SocketXmppService::onData(const QString& text)
{
    const QString stanza = text.trimmed();
    if (stanza.isEmpty())
        return;
    // A stream error ends the connection at once, also in the middle of the handshake and in clear; only the
    // stream error itself, never a stanza that merely holds one.
    if (stanza.startsWith(u"<stream:error")) {
        dispatch(stanza);
        return;
    }
    if (m_handshaking) {
        // Stanzas are held both in clear and over TLS, since the handshake needs answers from
        // both; those that arrive during the upgrade itself are lost on purpose.
        if (m_layer != Layer::Upgrading)
            hold(stanza);
        return;
    }
    // With the handshake over, a layer other than Secure means that the stanza can't be relied on,
    // so only its kind and length are logged.
    if (m_layer != Layer::Secure) {
        XmppLog::write(QStringLiteral("[XMPP] stanza read in clear dropped: ") + stanzaKind(stanza));
        return;
    }
    dispatch(stanza);
}

void SocketXmppService::hold(const QString& stanza)
{
    if (!m_handshakeFault.isEmpty())
        return;
    // The new stanza counts towards the total before it is stored. With a limit of 3 stanzas, the
    // fourth sets the fault.
    qsizetype held = stanza.size();
    for (const QString& s : std::as_const(m_handshakeBuffer))
        held += s.size();
    if (m_handshakeBuffer.size() >= m_settings.handshakeHeldStanzas || held > m_settings.maxElementChars) {
        m_handshakeFault = QStringLiteral("more than %1 stanzas or %2 characters held during the handshake")
                               .arg(m_settings.handshakeHeldStanzas)
                               .arg(m_settings.maxElementChars);
        // After a fault the attempt can't succeed, so the memory is released at once, and later
        // stanzas are refused at the top.
        m_handshakeBuffer.clear();
    } else {
        m_handshakeBuffer.append(stanza);
    }
    // The waiter is woken in both cases: a stanza may be its answer, and a fault must end the wait
    // before the deadline.
    if (m_waiter)
        m_waiter->ready();
}

void SocketXmppService::onIncomingError(const QString& error)
{
    // This only reports. The teardown and the retry follow in onClosed, when the transport signals
    // its end.
    XmppLog::write(QStringLiteral("XMPP stream error: ") + error);
    publishError(QStringLiteral("XMPP stream error: ") + error);
}

void SocketXmppService::onClosed()
{
    XmppLog::write(QStringLiteral("[XMPP] connection closed (manual=%1)")
                       .arg(m_manualStop ? QStringLiteral("true") : QStringLiteral("false")));
    // The teardown comes first and raises the generation, so an attempt still in its handshake
    // ends without scheduling a retry of its own.
    teardownConnection();
    if (!m_manualStop) {
        setState(XmppConnectionState::failed);
        publishError(QStringLiteral("XMPP connection closed"));
        scheduleReconnect();
    }
}

void SocketXmppService::dispatch(const QString& stanza)
{
    // A stanza that makes the routing throw is logged and skipped; the connection and later
    // stanzas are not affected.
    try {
        const XmppInbound in = XmppStanzas::route(stanza, m_settings.domain);
        switch (in.kind) {
        case XmppInbound::Kind::Message:
            QMetaObject::invokeMethod(
                this, [this, message = in.message] { emit messages(message); }, Qt::QueuedConnection);
            break;
        case XmppInbound::Kind::Presence:
            onPresence(in.from, in.available);
            break;
        case XmppInbound::Kind::Push:
            QMetaObject::invokeMethod(
                this, [this, event = *in.push] { emit pushEvents(event); }, Qt::QueuedConnection);
            break;
        case XmppInbound::Kind::StreamError:
            onStreamError(stanza);
            // The connection is already torn down here, so no answer may be sent any more.
            return;
        case XmppInbound::Kind::Ignored:
            break;
        }
        if (in.foreignPush)
            XmppLog::write(QStringLiteral("[XMPP] push from another sender dropped: ") + stanzaKind(stanza));
        // An answer is independent of the kind, so an ignored stanza can still be answered.
        if (!in.answer.isEmpty())
            sendDetached(in.answer, QStringLiteral("iq answer"));
    } catch (const std::exception& e) {
        XmppLog::write(QStringLiteral("[XMPP] dispatch error: ") + errorText(e) + QStringLiteral(" :: ") +
                       stanzaKind(stanza));
    }
}

void SocketXmppService::onPresence(const QString& from, bool available)
{
    // Only the echo of the own address at the server's domain confirms the login; any resource counts.
    if (available && !from.isEmpty() &&
        XmppUtils::stripResource(from).compare(ownBareAddress(), Qt::CaseInsensitive) == 0) {
        m_confirmTimer.cancel();
        setState(XmppConnectionState::connected);
        // The delay starts over only after a confirmed login. A server that accepts connections
        // but never confirms them keeps getting longer pauses.
        m_reconnectAttempt = 0;
        // A late echo may arrive after the confirm timeout has scheduled a retry; cancelling it
        // keeps the working connection.
        m_reconnectTimer.cancel();
        startKeepalive();
    }
    // This goes out for other people's presences too, and the info it carries is left at its
    // defaults.
    QMetaObject::invokeMethod(
        this, [this] { emit presences(XmppPresenceInfo{}); }, Qt::QueuedConnection);
}

void SocketXmppService::sendDetached(const QString& text, const QString& what)
{
    QPointer<XmppTransport> transport = m_transport;
    if (!transport || !transport->hasSocket())
        return;
    // The values are passed as parameters, not captured. Parameters are kept in the coroutine's
    // frame, while captures would be gone with the temporary lambda as soon as the coroutine first
    // suspends.
    spawn(
        [](QPointer<XmppTransport> t, QString text, QString what) -> QCoro::Task<> {
            try {
                if (t)
                    co_await t->send(text);
            } catch (const std::exception& e) {
                XmppLog::write(QStringLiteral("[XMPP] %1 send failed: %2").arg(what, errorText(e)));
            }
        }(transport, text, what),
        QStringLiteral("[Xmpp] answer"));
}

void SocketXmppService::onStreamError(const QString& stanza)
{
    XmppLog::write(
        QStringLiteral("[XMPP] stream error: %1 len=%2").arg(streamErrorCondition(stanza)).arg(stanza.size()));
    publishError(QStringLiteral("XMPP stream error: ") + stanza);
    // A conflict means that the same resource is in use elsewhere. The new one must be stored
    // before the retry, or the next bind would ask for the old one and could clash again.
    if (stanza.contains(u"conflict") && !m_manualStop) {
        try {
            const QString resource = m_account->rotateResource();
            XmppLog::write(QStringLiteral("[XMPP] resource rotated after conflict: ") + resource);
        } catch (const std::exception& e) {
            // A failed rotation is only logged, so the teardown and retry below still happen.
            XmppLog::write(QStringLiteral("[XMPP] rotate resource failed: ") + errorText(e));
        }
    }
    teardownConnection();
    if (!m_manualStop) {
        setState(XmppConnectionState::failed);
        scheduleReconnect();
    }
}

void SocketXmppService::onConfirmTimeout()
{
    m_confirmTimer = {};
    // A login that is already confirmed, or a failure that was already handled, needs no second
    // report or retry.
    if (m_state == XmppConnectionState::connected || m_state == XmppConnectionState::failed)
        return;
    publishError(QStringLiteral("XMPP connect not confirmed within 25s"));
    XmppLog::write(QStringLiteral("XMPP connect not confirmed within 25s"));
    setState(XmppConnectionState::failed);
    // The transport stays up until the retry's connect tears it down, so a late echo can still
    // confirm this login.
    scheduleReconnect();
}

void SocketXmppService::startKeepalive()
{
    // Repeated echoes of the own presence lead here again; cancelling first leaves a single timer
    // running.
    m_keepaliveTimer.cancel();
    XmppLog::write(QStringLiteral("XMPP keepalive started: interval=%1s").arg(m_settings.keepaliveIntervalMs / 1000));
    m_keepaliveTimer = Clock::instance().periodic(m_settings.keepaliveIntervalMs, this, [this] {
        if (m_manualStop || m_state != XmppConnectionState::connected)
            return;
        QPointer<XmppTransport> transport = m_transport;
        // A tick without a usable socket is skipped and the timer keeps running.
        if (!transport || !transport->hasSocket())
            return;
        spawn(
            [](QPointer<SocketXmppService> self, QPointer<XmppTransport> t) -> QCoro::Task<> {
                QString error;
                try {
                    // A blank between stanzas is allowed by XMPP and has no meaning, so it keeps
                    // the link busy without needing an answer.
                    const QString blank = QStringLiteral(" ");
                    if (t)
                        co_await t->send(blank);
                } catch (const std::exception& e) {
                    error = errorText(e);
                }
                // The service may be gone by the time the send fails, so it is reached through a
                // guarded pointer.
                if (!error.isEmpty() && self) {
                    XmppLog::write(QStringLiteral("XMPP keepalive send failed: ") + error);
                    self->scheduleReconnect();
                }
            }(this, transport),
            QStringLiteral("[Xmpp] keepalive"));
    });
}

void SocketXmppService::scheduleReconnect()
{
    if (m_manualStop)
        return;
    // At most one retry is pending: a newer failure replaces the older timer.
    m_reconnectTimer.cancel();
    const int n = m_reconnectAttempt;
    // The delay doubles up to eight times the base. With a base of 1000 ms the attempts 0 to 3
    // wait 1, 2, 4 and 8 seconds, and later ones stay at 8.
    const qint64 delay = m_settings.reconnectBaseMs << std::min(n, 3);
    ++m_reconnectAttempt;
    qInfo().noquote() << QStringLiteral("[Xmpp] schedule reconnect in %1s (attempt=%2)").arg(delay / 1000).arg(n);
    m_reconnectTimer = Clock::instance().singleShot(delay, this, [this] {
        m_reconnectTimer = {};
        if (!m_manualStop)
            spawn(connect(), QStringLiteral("[Xmpp] reconnect"));
    });
}

void SocketXmppService::abandonHandshake()
{
    // The generation is raised before the waiter is woken, so the resumed coroutine sees that it
    // is outdated and ends instead of searching the buffer again.
    ++m_generation;
    if (m_waiter) {
        m_waiter->fail(QStringLiteral("abandoned"));
        m_waiter.reset();
    }
    m_handshaking = false;
    m_handshakeBuffer.clear();
    // A fault left behind would make the first wait of the next attempt fail immediately.
    m_handshakeFault.clear();
    m_layer = Layer::Clear;
}

void SocketXmppService::releaseConnection()
{
    m_keepaliveTimer.cancel();
    m_keepaliveTimer = {};
    m_confirmTimer.cancel();
    m_confirmTimer = {};
    // The signals are cut before the transport is closed. Otherwise its incomingEnded would reach
    // onClosed and count as a lost connection.
    for (const QMetaObject::Connection& c : std::exchange(m_incomingSubscription, {}))
        QObject::disconnect(c);
    abandonHandshake();
}

void SocketXmppService::teardownConnection()
{
    releaseConnection();
    if (XmppTransport* transport = m_transport) {
        // The member is cleared at once, so a new attempt can install its own transport while this
        // one is still closing in the background.
        m_transport = nullptr;
        spawn(
            [](QPointer<XmppTransport> t) -> QCoro::Task<> {
                try {
                    if (t)
                        co_await t->close();
                } catch (const std::exception& e) {
                    XmppLog::write(QStringLiteral("[XMPP] transport close failed: ") + errorText(e));
                }
                if (t)
                    t->deleteLater();
            }(transport),
            QStringLiteral("[Xmpp] close"));
    }
}

QCoro::Task<> SocketXmppService::disconnect()
{
    const QPointer<QObject> self(this);
    // The flag is set before anything is closed, so code that runs during the wait can't schedule
    // a retry.
    m_manualStop = true;
    m_reconnectTimer.cancel();
    m_reconnectTimer = {};
    releaseConnection();
    // The pointer is guarded because the transport may be destroyed during the close, together
    // with this service.
    if (QPointer<XmppTransport> transport = m_transport) {
        m_transport = nullptr;
        try {
            co_await transport->close();
        } catch (...) {
            // closing never matters to the caller
        }
        if (transport)
            transport->deleteLater();
    }
    // The service itself may have been destroyed during the wait, in which case no member may be
    // touched.
    if (self)
        setState(XmppConnectionState::disconnected);
}

QCoro::Task<> SocketXmppService::sendMessage(QString body, QString to, XmppSendOptions options)
{
    // A message is only written over a confirmed login; otherwise the caller marks it failed at once.
    if (m_state != XmppConnectionState::connected || !m_transport || !m_transport->hasSocket())
        throw XmppError(QStringLiteral("XMPP not connected"));
    const qint64 now = Clock::instance().nowMs();
    // Without an id from the caller, the current time in milliseconds serves as the id; the same
    // value is passed on as the message's time.
    const QString id = options.messageId.isEmpty() ? QString::number(now) : options.messageId;
    const QString stanza = XmppStanzas::message(body, to, options.isGroup, id, options.msgType, now);
    co_await m_transport->send(stanza);
}

QCoro::Task<> SocketXmppService::sendPresence()
{
    // Unlike sendMessage, this needs only a socket and not a confirmed login.
    if (!m_transport || !m_transport->hasSocket())
        throw XmppError(QStringLiteral("XMPP not connected"));
    const QString presence = QStringLiteral("<presence></presence>");
    co_await m_transport->send(presence);
}
