// Engine.IO over WebSocket at /socket.io/: a session that starts on a
// WebSocket, or the probe that moves a polling session onto one. One
// Engine.IO packet per text message; the Origin is held to the CORS rule.
#pragma once

#include "http/upgrade.h"

namespace verbix::backend::realtime {

class Channel;

void accept_websocket(Channel& channel, Upgrade&& upgrade);

}  // namespace verbix::backend::realtime
