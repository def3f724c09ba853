#pragma once

#include "xmpp_settings.h"
#include "xmpp_stream_reader.h"
#include "xmpp_transport.h"
#include "xmpp_wake.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <vector>

// The XMPP transport over a TCP socket that can be upgraded to TLS in place (STARTTLS).
class IoSocketTransport final : public XmppTransport {
    Q_OBJECT

public:
    IoSocketTransport(QString host, XmppSettings settings, QObject* parent = nullptr);
    ~IoSocketTransport() override;

    QCoro::Task<> connect() override;
    QCoro::Task<> send(QString text) override;
    QCoro::Task<bool> startTls() override;
    QCoro::Task<> close() override;
    bool hasSocket() const override { return m_socket != nullptr; }

    QString host() const { return m_host; }

    // The system's roots plus the extra ones, peers always verified.
    static QSslConfiguration tlsConfiguration(const QList<QSslCertificate>& extraCaCertificates);

    // The receiving step for one chunk of bytes from the socket (public so that tests can cut chunks anywhere).
    void receive(const QByteArray& chunk);
    quint16 port() const { return m_settings.port; }

private:
    void subscribe();
    void unsubscribe();
    void onReadyRead();
    void publish(const QString& element);
    void publishError(const QString& error);
    void endIncoming();
    XmppWake pendingWake();
    void wakeAllPending(const QString& error);

    QString m_host;
    XmppSettings m_settings;
    QPointer<QSslSocket> m_socket;
    XmppStreamReader m_reader;
    bool m_reading = false; // between connect and close
    // Moves on when the TLS upgrade starts: what was read in clear and is still queued for the listeners is dropped.
    quint64 m_epoch = 0;
    std::vector<QMetaObject::Connection> m_subscriptions;
    XmppWake m_proceedWake;
    bool m_incomingClosed = false;
    std::vector<XmppWake> m_pending;
};
