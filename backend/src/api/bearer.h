// The bearer token of a request.
#pragma once

#include <optional>
#include <string>

#include "http/message.h"

namespace verbix::backend {

// The token of "Authorization: Bearer <token>", or nothing when the header is
// missing, uses another scheme or carries a blank token.
std::optional<std::string> bearer_token(const Request& request);

// 401 with the session-required error.
Response session_required();

}  // namespace verbix::backend
