#pragma once

#include "xmpp_chat_message.h"
#include "xmpp_push_event.h"

#include <QString>

#include <optional>

// The stanzas the client writes, and the readers of the stanzas it receives.
class XmppStanzas {
public:
    // The client's stream header; always addressed to the XMPP domain.
    static QString openStream(const QString& domain);
    static QString startTls();
    static QString authPlain(const QString& userName, const QString& password);
    static QString bind(const QString& requestId, const QString& resource);
    static QString presence() { return QStringLiteral("<presence/>"); }

    // One chat message: body, TIME (seconds) and the app's extension, all stamped with nowMs.
    static QString message(const QString& body, const QString& to, bool isGroup, const QString& id, qint64 msgType,
                           qint64 nowMs);
    static XmppChatMessage readMessage(const QString& stanza);
    // The push or "muc" event an IQ carries, if any.
    static std::optional<XmppPushEvent> readPush(const QString& stanza);

    // Answers to a server's IQ request.
    static QString iqResult(const QString& id, const QString& to);
    static QString iqServiceUnavailable(const QString& id, const QString& to);
};
