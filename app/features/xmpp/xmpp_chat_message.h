#pragma once

#include <QString>

#include <optional>

// One received message stanza, as read from the wire.
struct XmppChatMessage {
    QString from;                     // full address with resource, "" when missing
    QString body;                     // text of the first body element
    QString id;                       // "" when missing
    QString ts = QStringLiteral("0"); // text of the first ts element; "0" when missing or empty
    QString type = QStringLiteral("normal");
    std::optional<QString> extension; // the whole extension element as markup

    bool operator==(const XmppChatMessage&) const = default;
};
