/*
 * Turns a connection state into its fixed console text, one literal for each enumerator.
 */
#include "xmpp_connection_state.h"

QString xmppConnectionStateText(XmppConnectionState state)
{
    switch (state) {
    case XmppConnectionState::disconnected:
        return QStringLiteral("XmppConnectionState.disconnected");
    case XmppConnectionState::connecting:
        return QStringLiteral("XmppConnectionState.connecting");
    case XmppConnectionState::connected:
        return QStringLiteral("XmppConnectionState.connected");
    case XmppConnectionState::failed:
        return QStringLiteral("XmppConnectionState.failed");
    }
    // Only a value outside the enumerators, such as a cast integer, gets here; it yields a null
    // string.
    return {};
}
