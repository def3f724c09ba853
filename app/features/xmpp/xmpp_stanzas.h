#pragma once

#include "xmpp_chat_message.h"
#include "xmpp_push_event.h"

#include <QString>

#include <optional>

// What one received stanza asks of the client, worked out from its text alone.
struct XmppInbound {
    enum class Kind { Ignored, Message, Presence, Push, StreamError };
    Kind kind = Kind::Ignored;
    XmppChatMessage message;           // Message
    QString from;                      // Presence: its sender
    bool available = false;            // Presence: no type, or "available"
    std::optional<XmppPushEvent> push; // Push: from the server itself
    bool foreignPush = false;          // a push from anyone but the server: dropped
    QString answer;                    // an IQ stanza to write back, "" for none
};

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

    // Routes a stanza by its first characters: message, presence, IQ, else a stream error anywhere in it.
    // domain is the XMPP domain; only an IQ from it (or without a sender) carries a push.
    static XmppInbound route(const QString& stanza, const QString& domain);

    // Answers to a server's IQ request.
    static QString iqResult(const QString& id, const QString& to);
    static QString iqServiceUnavailable(const QString& id, const QString& to);
};
