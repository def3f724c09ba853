#pragma once

#include "push_message_iq.h"

#include <QMap>
#include <QString>

#include <optional>

// A server push taken from an IQ stanza: a `push` element, or a `muc` element (type "muc").
struct XmppPushEvent {
    QString type;
    QMap<QString, QString> data;

    // None for an empty type and for "muc".
    std::optional<PushMessageIq> pushIq() const;
    bool operator==(const XmppPushEvent&) const = default;
};
