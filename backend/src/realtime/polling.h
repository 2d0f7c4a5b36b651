// Engine.IO long polling at /socket.io/: the handshake GET, the GETs answered
// when the server has packets for the client, and the POSTs of its packets.
#pragma once

#include "http/message.h"
#include "platform/router.h"

namespace verbix::backend::realtime {

class Channel;

void answer_polling_get(Channel& channel, const Request& request, Responder answer);
void answer_polling_post(Channel& channel, const Request& request, Responder answer);

}  // namespace verbix::backend::realtime
