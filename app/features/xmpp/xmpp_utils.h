#pragma once

#include "xmpp_settings.h"

#include <QString>

// Address rules of members and rooms.
class XmppUtils {
public:
    // Rooms whose name contains "center" live at the centre-room service (tested first), rooms whose name contains
    // "group" at the group-room service, everybody else is a member at the domain.
    static QString buildToJid(const QString& name, const XmppSettings& settings = XmppSettings::shared());
    static QString stripResource(const QString& address);
    static QString bareName(const QString& address);
    static QString resourceOf(const QString& address);
};
