/*
 * Reads the Engine.IO fields out of a request's query and renders refusals as JSON.
 * read_engine_request checks the version first, then the transport, and stops at the first
 * failure. Its error goes to protocol_error, which answers with status 400 and the body from
 * protocol_error_body.
 */
#include "realtime/engine_request.h"

#include "http/responses.h"

namespace verbix::backend::realtime {
namespace {

const char* message_of(ProtocolError error) {
  switch (error) {
    case ProtocolError::kUnknownTransport: return "Transport unknown";
    case ProtocolError::kUnknownSession: return "Session ID unknown";
    case ProtocolError::kBadHandshakeMethod: return "Bad handshake method";
    case ProtocolError::kBadRequest: return "Bad request";
    case ProtocolError::kForbidden: return "Forbidden";
    case ProtocolError::kUnsupportedVersion: return "Unsupported protocol version";
  }
  return "Bad request";
}

// A value that is missing or not a string gives null. The pointer refers into `query`, so it must
// not outlive it.
const std::string* text(const json& query, const char* name) {
  auto it = query.find(name);
  return it != query.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

json protocol_error_body(ProtocolError error) {
  return {{"code", static_cast<int>(error)}, {"message", message_of(error)}};
}

Response protocol_error(ProtocolError error) {
  return json_response(protocol_error_body(error), 400);
}

std::expected<EngineRequest, ProtocolError> read_engine_request(const json& query,
                                                                std::string_view transport) {
  const std::string* version = text(query, "EIO");
  if (version == nullptr || *version != "4") {
    return std::unexpected(ProtocolError::kUnsupportedVersion);
  }
  const std::string* named = text(query, "transport");
  if (named == nullptr || (*named != "polling" && *named != "websocket")) {
    return std::unexpected(ProtocolError::kUnknownTransport);
  }
  // A known transport at the wrong handler, such as "websocket" where "polling" is served, is
  // refused with code 3, not 0.
  if (*named != transport) return std::unexpected(ProtocolError::kBadRequest);
  EngineRequest request{.transport = *named};
  // A missing sid is no error here; the caller decides whether a handshake is allowed.
  if (const std::string* sid = text(query, "sid")) request.sid = *sid;
  return request;
}

}  // namespace verbix::backend::realtime
