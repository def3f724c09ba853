#pragma once

#include <QString>

// The payload of a server push.
struct PushMessageIq {
    QString type;
    QString jsonStr;

    bool isTeamPush() const { return type == u"TTD_Team" || type == u"TTD_Todo"; }
    bool operator==(const PushMessageIq&) const = default;
};
