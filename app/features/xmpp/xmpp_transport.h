#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The byte stream under the XMPP client: one connection, cut into top-level elements.
// `incoming`, `incomingError` and `incomingEnded` reach listeners after the receiving step that found them.
class XmppTransport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<> connect() = 0;
    // Fails with "socket not connected" when there is no socket.
    virtual QCoro::Task<> send(QString text) = 0;
    // False when there is no socket or the server did not say proceed in time; a TLS failure is thrown.
    virtual QCoro::Task<bool> startTls() = 0;
    // Never fails.
    virtual QCoro::Task<> close() = 0;
    virtual bool hasSocket() const = 0;

signals:
    void incoming(const QString& element);
    void incomingError(const QString& error);
    void incomingEnded();
};
