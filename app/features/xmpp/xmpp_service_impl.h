#pragma once

#include "xmpp_chat_message.h"

#include <QString>
#include <QStringList>

// The rule that gives an incoming message its type code.
class XmppServiceImpl {
public:
    // Media bodies first (a video body the sender marks as a lecture stays a lecture), then the
    // sender's extension, then the share texts, else text (1).
    static int protocolMsgType(const XmppChatMessage& message);
    // The share kind a body's text names, 0 when none.
    static int shareTypeByContent(const QString& body);
};
