#pragma once

#include "xmpp_chat_message.h"
#include "xmpp_connection_state.h"
#include "xmpp_presence_info.h"
#include "xmpp_push_event.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// Options of one sent message; an empty messageId means "the current time in milliseconds".
struct XmppSendOptions {
    bool isGroup = false;
    QString messageId;
    int msgType = 1;
};

// The XMPP client that the rest of the app holds. The signals are its event sources: `stateChanged` is told at
// once inside the step that changes the state; the others reach listeners after the publishing step has finished.
class XmppService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual XmppConnectionState state() const = 0;

    // Ends when the attempt has ended; never fails (a failed attempt sets `failed` and schedules a reconnect).
    virtual QCoro::Task<> connect() = 0;
    // Closes the connection and stops every timer; never fails.
    virtual QCoro::Task<> disconnect() = 0;
    // Fails with "XMPP not connected" unless the login is confirmed and the socket is up.
    virtual QCoro::Task<> sendMessage(QString body, QString to, XmppSendOptions options = {}) = 0;
    // Fails with "XMPP not connected" when there is no socket.
    virtual QCoro::Task<> sendPresence() = 0;

signals:
    void stateChanged(XmppConnectionState state);
    void messages(const XmppChatMessage& message);
    void pushEvents(const XmppPushEvent& event);
    void presences(const XmppPresenceInfo& presence);
    void errors(const QString& error);
};
