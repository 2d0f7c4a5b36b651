// What every Engine.IO request carries in its query (EIO=4, the transport,
// the session id after the handshake), and the refusals the client knows.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "http/message.h"

namespace verbix::backend::realtime {

enum class ProtocolError {
  kUnknownTransport = 0,
  kUnknownSession = 1,
  kBadHandshakeMethod = 2,
  kBadRequest = 3,
  kForbidden = 4,
  kUnsupportedVersion = 5,
};

// 400 with {"code": <number>, "message": <text>}, as the client's transports expect.
Response protocol_error(ProtocolError error);
json protocol_error_body(ProtocolError error);

struct EngineRequest {
  std::string transport;           // "polling" or "websocket"
  std::optional<std::string> sid;  // absent on a handshake
};

// The request's Engine.IO fields (`query` as Request::query holds it), or the refusal.
std::expected<EngineRequest, ProtocolError> read_engine_request(const json& query,
                                                                std::string_view transport);

}  // namespace verbix::backend::realtime
