// Cross-origin answers for browser mode: the page may be served from another
// origin (a dev server, the desktop host's app://localhost) than the backend.
#pragma once

#include <string_view>

#include "http/message.h"

namespace verbix::backend {

// Any well-formed http(s) origin, plus the desktop host's app://localhost.
bool origin_allowed(std::string_view origin);

// Adds the CORS answer headers when the request's Origin is allowed.
void apply_cors(const Request& request, Response& response);

// The answer to an OPTIONS request (a preflight or a plain probe): 204.
Response preflight(const Request& request);

}  // namespace verbix::backend
