#pragma once

// A presence stanza was received; carries no data.
struct XmppPresenceInfo {};
