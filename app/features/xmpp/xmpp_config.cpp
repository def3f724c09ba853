/*
 * Resolves the host to connect to, from the preferences or from a stored value the caller passes.
 */
#include "xmpp_config.h"

#include "core/config/app_config.h"
#include "core/storage/app_prefs.h"

QString XmppConfig::host() { return AppPrefs::serverHostOrDefault(); }

QString XmppConfig::hostOr(const QString& stored) { return stored.isEmpty() ? AppConfig::chinaHost() : stored; }
