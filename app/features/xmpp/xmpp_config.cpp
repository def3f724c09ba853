#include "xmpp_config.h"

#include "core/config/app_config.h"

QString XmppConfig::host() { return AppConfig::serverHostOrDefault(); }

QString XmppConfig::hostOr(const QString& stored) { return stored.isEmpty() ? AppConfig::chinaHost() : stored; }
