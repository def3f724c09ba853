/*
 * Builds the XML text the client sends and turns received stanzas into plain values. Outgoing
 * values are escaped or Base64-encoded before they enter the markup. For incoming text, route()
 * picks the kind by prefix, calls readMessage or readPush for the content, and puts any IQ reply
 * into the result. It sends nothing itself, so the caller has to write the answer back. No state
 * is kept between calls.
 */
#include "xmpp_stanzas.h"

#include "message_extent_xml.h"
#include "xmpp_xml.h"

namespace {

const char* const kMucKeys[] = {"account", "roomName",   "naturalName", "roomID",  "roomJid",   "members",
                                "manager", "hideMember", "closeChat",   "canChat", "roomAvatar"};

// Leaves the tag open, so the caller must add either "/>" or ">" with content and a closing tag.
QString iqHead(const QString& type, const QString& id, const QString& to)
{
    QString head = QStringLiteral("<iq type=\"%1\" id=\"%2\"").arg(type, xmlEscapeAttr(id));
    if (!to.isEmpty())
        head += QStringLiteral(" to=\"%1\"").arg(xmlEscapeAttr(to));
    return head;
}

} // namespace

QString XmppStanzas::openStream(const QString& domain)
{
    // The stream element is left unclosed on purpose: the stanzas that follow are its children.
    return QStringLiteral("<?xml version=\"1.0\"?><stream:stream to=\"%1\" xmlns=\"jabber:client\" "
                          "xmlns:stream=\"http://etherx.jabber.org/streams\" version=\"1.0\">")
        .arg(xmlEscapeAttr(domain));
}

QString XmppStanzas::startTls() { return QStringLiteral("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"); }

QString XmppStanzas::authPlain(const QString& userName, const QString& password)
{
    // SASL PLAIN separates its fields with NUL bytes, and the empty field before the first NUL
    // means no separate authorisation identity. User "a" with password "b" becomes "AGEAYg==".
    const QByteArray plain = QByteArray(1, '\0') + userName.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
    return QStringLiteral("<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"PLAIN\">") +
           QString::fromLatin1(plain.toBase64()) + QStringLiteral("</auth>");
}

QString XmppStanzas::bind(const QString& requestId, const QString& resource)
{
    return QStringLiteral("<iq type=\"set\" id=\"%1\"><bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
                          "<resource>%2</resource></bind></iq>")
        .arg(xmlEscapeAttr(requestId), xmlEscape(resource));
}

QString XmppStanzas::message(const QString& body, const QString& to, bool isGroup, const QString& id, qint64 msgType,
                             qint64 nowMs)
{
    // One arg() call fills all places in a single pass, so a body containing "%5" stays as typed;
    // chained calls would replace it. The division drops the milliseconds: 1700000000999 gives
    // 1700000000.
    return QStringLiteral("<message to=\"%1\" id=\"%2\" type=\"%3\"><body>%4</body>"
                          "<TIME xmlns=\"urn:xmpp:time\"><ts>%5</ts></TIME>%6</message>")
        .arg(xmlEscapeAttr(to), xmlEscapeAttr(id), isGroup ? QStringLiteral("groupchat") : QStringLiteral("chat"),
             xmlEscape(body), QString::number(nowMs / 1000), MessageExtentXml::build(nowMs, nowMs, id, msgType, id));
}

XmppChatMessage XmppStanzas::readMessage(const QString& stanza)
{
    XmppChatMessage message;
    message.id = xmlAttr(stanza, u"id");
    message.from = xmlAttr(stanza, u"from");
    const QString type = xmlAttr(stanza, u"type");
    message.type = type.isEmpty() ? QStringLiteral("normal") : type;
    message.body = xmlText(stanza, u"body");
    const QString ts = xmlText(stanza, u"ts");
    message.ts = ts.isEmpty() ? QStringLiteral("0") : ts;
    message.extension = xmlElement(stanza, u"extension");
    return message;
}

std::optional<XmppPushEvent> XmppStanzas::readPush(const QString& stanza)
{
    // A push element without a type does not end the search; a muc element in the same stanza can
    // still give an event.
    if (const std::optional<QString> push = xmlElement(stanza, u"push")) {
        const QString type = xmlAttr(*push, u"type");
        if (!type.isEmpty()) {
            XmppPushEvent event;
            event.type = type;
            event.data.insert(QStringLiteral("type"), type);
            event.data.insert(QStringLiteral("jsonStr"), xmlAttr(*push, u"jsonStr"));
            return event;
        }
    }
    if (const std::optional<QString> muc = xmlElement(stanza, u"muc")) {
        XmppPushEvent event;
        event.type = QStringLiteral("muc");
        // Each key is inserted whether or not the element has the attribute, so the map always has
        // the same keys.
        for (const char* key : kMucKeys)
            event.data.insert(QString::fromLatin1(key), xmlAttr(*muc, QString::fromLatin1(key)));
        return event;
    }
    return std::nullopt;
}

XmppInbound XmppStanzas::route(const QString& stanza, const QString& domain)
{
    XmppInbound in;
    if (stanza.startsWith(u"<message")) {
        in.kind = XmppInbound::Kind::Message;
        in.message = readMessage(stanza);
    } else if (stanza.startsWith(u"<presence")) {
        in.kind = XmppInbound::Kind::Presence;
        in.from = xmlAttr(stanza, u"from");
        const QString type = xmlAttr(stanza, u"type");
        // A presence without a type means available; others such as "unavailable" or "subscribe"
        // leave this false.
        in.available = type.isEmpty() || type == u"available";
    } else if (stanza.startsWith(u"<iq")) {
        const QString from = xmlAttr(stanza, u"from");
        const QString type = xmlAttr(stanza, u"type");
        const QString id = xmlAttr(stanza, u"id");
        // Only get and set are answered. Replying to a result or error could make two peers answer
        // each other endlessly.
        const bool request = type == u"get" || type == u"set";
        // The whole address must equal the domain, ignoring case: with domain "localhost",
        // "LOCALHOST" passes but "user@localhost" and "localhost/x" do not.
        const bool fromServer = from.isEmpty() || from.compare(domain, Qt::CaseInsensitive) == 0;
        if (std::optional<XmppPushEvent> push = readPush(stanza)) {
            if (fromServer) {
                in.kind = XmppInbound::Kind::Push;
                in.push = std::move(push);
            } else {
                // The kind stays Ignored, so the content is not passed on, though a request still
                // gets its error reply below.
                in.foreignPush = true;
            }
            if (request)
                in.answer = fromServer ? iqResult(id, from) : iqServiceUnavailable(id, from);
        } else if (request) {
            // Both the element and the namespace text are required; any other request is refused,
            // since each IQ request is owed a reply.
            const bool ping = xmlElement(stanza, u"ping") && stanza.contains(u"urn:xmpp:ping");
            in.answer = ping ? iqResult(id, from) : iqServiceUnavailable(id, from);
        }
    } else if (stanza.contains(u"<stream:error")) {
        in.kind = XmppInbound::Kind::StreamError;
    }
    return in;
}

QString XmppStanzas::iqResult(const QString& id, const QString& to)
{
    return iqHead(QStringLiteral("result"), id, to) + QStringLiteral("/>");
}

QString XmppStanzas::iqServiceUnavailable(const QString& id, const QString& to)
{
    return iqHead(QStringLiteral("error"), id, to) +
           QStringLiteral("><error type=\"cancel\"><service-unavailable "
                          "xmlns=\"urn:ietf:params:xml:ns:xmpp-stanzas\"/></error></iq>");
}
