/*
 * Builds socket clients over a given account or the preferences account, and keeps one for shared
 * use.
 */
#include "xmpp_service_factory.h"

#include "socket_xmpp_service.h"
#include "prefs_xmpp_account.h"

XmppService& XmppServiceFactory::shared()
{
    // Static initialisation runs once, even when first calls come from several threads.
    static XmppService* service = create().release(); // lives for the whole run
    return *service;
}

std::unique_ptr<XmppService> XmppServiceFactory::create() { return create(std::make_shared<PrefsXmppAccount>()); }

std::unique_ptr<XmppService> XmppServiceFactory::create(std::shared_ptr<XmppAccount> account)
{
    return std::make_unique<SocketXmppService>(std::move(account));
}
