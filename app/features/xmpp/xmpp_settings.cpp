/*
 * Holds the process-wide settings; setShared assigns in place, so references from shared() see the
 * new values.
 */
#include "xmpp_settings.h"

namespace {

XmppSettings& sharedSettings()
{
    static XmppSettings settings;
    return settings;
}

} // namespace

const XmppSettings& XmppSettings::shared() { return sharedSettings(); }

void XmppSettings::setShared(const XmppSettings& settings) { sharedSettings() = settings; }
