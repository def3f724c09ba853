/*
 * Reduces a push to its type and its "jsonStr" text.
 */
#include "xmpp_push_event.h"

std::optional<PushMessageIq> XmppPushEvent::pushIq() const
{
    if (type.isEmpty() || type == u"muc")
        return std::nullopt;
    return PushMessageIq{type, data.value(QStringLiteral("jsonStr"))};
}
