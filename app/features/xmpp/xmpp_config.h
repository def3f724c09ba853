#pragma once

#include <QString>

// Where the XMPP client connects.
class XmppConfig {
public:
    // The stored server host, or the China host when none is stored.
    static QString host();
    // The given stored host, or the China host when it is empty.
    static QString hostOr(const QString& stored);
};
