#pragma once

#include <memory>

class XmppAccount;
class XmppService;

// Makes the one XMPP client of the process.
class XmppServiceFactory {
public:
    // Created on the first call and kept for the whole run.
    static XmppService& shared();
    // A new socket client over the account of the stored preferences.
    static std::unique_ptr<XmppService> create();
    static std::unique_ptr<XmppService> create(std::shared_ptr<XmppAccount> account);
};
