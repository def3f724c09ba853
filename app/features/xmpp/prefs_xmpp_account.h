#pragma once

#include "xmpp_account.h"

// The account of the stored preferences: user name, password, server host and the account's resource.
class PrefsXmppAccount final : public XmppAccount {
public:
    QString userName() const override;
    QString password() const override;
    QString serverHost() const override;
    QString getOrCreateResource() override;
    QString rotateResource() override;
};
