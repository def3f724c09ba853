#pragma once

#include "xmpp_account.h"
#include "xmpp_service.h"
#include "xmpp_settings.h"
#include "xmpp_wake.h"

#include "core/utils/clock.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class XmppTransport;

// The XMPP client written directly over the socket transport: handshake, login confirmation by the presence
// echo, keep-alive, reconnect on a doubling schedule, stream errors and pushes.
class SocketXmppService final : public XmppService {
    Q_OBJECT

public:
    explicit SocketXmppService(std::shared_ptr<XmppAccount> account, QObject* parent = nullptr);
    ~SocketXmppService() override;

    XmppConnectionState state() const override { return m_state; }
    QCoro::Task<> connect() override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<> sendMessage(QString body, QString to, XmppSendOptions options = {}) override;
    QCoro::Task<> sendPresence() override;

    // Reconnects scheduled since the last confirmed login.
    int reconnectAttempt() const { return m_reconnectAttempt; }
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }

private:
    using Test = std::function<bool(const QString&)>;

    QCoro::Task<> attempt(quint64 generation, QString user);
    QCoro::Task<> handshake(quint64 generation, QPointer<XmppTransport> transport, QString host, QString user);
    QCoro::Task<QString> nextWhere(quint64 generation, Test test, QString what);
    QCoro::Task<> sendOn(quint64 generation, QPointer<XmppTransport> transport, QString text);
    void sendDetached(const QString& text, const QString& what);

    void onData(const QString& text);
    void hold(const QString& stanza);
    void onIncomingError(const QString& error);
    void onClosed();
    void dispatch(const QString& stanza);
    void onPresence(const QString& from, bool available);
    void onStreamError(const QString& stanza);
    void onConfirmTimeout();

    void startKeepalive();
    void scheduleReconnect();
    void teardownConnection();
    // Stops the timers of the connection, its subscription and any waiting handshake.
    void releaseConnection();
    void abandonHandshake();
    void setState(XmppConnectionState state);
    void publishError(const QString& error);
    QString ownBareAddress() const;

    std::shared_ptr<XmppAccount> m_account;
    XmppSettings m_settings;
    XmppConnectionState m_state = XmppConnectionState::disconnected;
    QPointer<XmppTransport> m_transport;
    std::vector<QMetaObject::Connection> m_incomingSubscription;
    bool m_manualStop = false;
    bool m_handshaking = false;
    TimerHandle m_reconnectTimer;
    int m_reconnectAttempt = 0;
    TimerHandle m_confirmTimer;
    TimerHandle m_keepaliveTimer;
    // Where the stream of the connection stands: stanzas read in clear are never dispatched, and nothing read
    // before the TLS upgrade is kept beyond it.
    enum class Layer { Clear, Upgrading, Secure };
    Layer m_layer = Layer::Clear;
    QStringList m_handshakeBuffer;
    // Why the handshake cannot go on (the server sent more than the handshake may hold); "" while it can.
    QString m_handshakeFault;
    std::optional<XmppWake> m_waiter;
    // Each attempt has its own generation; a teardown moves it on, so a handshake left behind never wakes on a
    // later stream.
    quint64 m_generation = 0;
    QString m_user;
    QString m_host;
};
