#pragma once

#include <QString>

// What the XMPP client needs of the stored account; read afresh at every connection attempt.
class XmppAccount {
public:
    virtual ~XmppAccount() = default;

    virtual QString userName() const = 0;
    virtual QString password() const = 0;
    // The stored server host, or "" when none is stored.
    virtual QString serverHost() const = 0;
    // The account's resource; made on first use and kept.
    virtual QString getOrCreateResource() = 0;
    // Replaces the resource by one with the current time; gives the new one.
    virtual QString rotateResource() = 0;
};
