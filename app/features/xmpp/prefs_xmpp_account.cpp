/*
 * Serves the XMPP account straight from the app's preferences, keeping no copy, with unset values
 * read as empty strings.
 */
#include "prefs_xmpp_account.h"

#include "core/storage/app_prefs.h"

QString PrefsXmppAccount::userName() const { return AppPrefs::username(); }

QString PrefsXmppAccount::password() const { return AppPrefs::password().value_or(QString()); }

QString PrefsXmppAccount::serverHost() const { return AppPrefs::serverHost().value_or(QString()); }

QString PrefsXmppAccount::getOrCreateResource() { return AppPrefs::getOrCreateResource(); }

QString PrefsXmppAccount::rotateResource()
{
    // The rotation's result is read back, so the caller gets the resource that the next bind will
    // use.
    AppPrefs::rotateResource();
    return AppPrefs::getOrCreateResource();
}
