#pragma once

#include <QString>

// The connection states of the XMPP client; never persisted, no order.
enum class XmppConnectionState { disconnected, connecting, connected, failed };

// "XmppConnectionState.connected" and so on, for console lines.
QString xmppConnectionStateText(XmppConnectionState state);
