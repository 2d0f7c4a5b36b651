// Reading a request body as JSON at a bounded cost. A body of many tiny values
// costs far more memory than its size, so nesting depth and the number of
// values are checked by a streaming pass before any tree is built.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "common/json.h"
#include "platform/api_error.h"

namespace verbix::backend {

struct JsonLimits {
  std::size_t max_depth = 32;
  std::size_t max_values = 100'000;
};

// An object (empty for an empty body), or 400 "BAD_JSON" / 413 "PAYLOAD_TOO_COMPLEX".
std::expected<json, ApiError> parse_body(std::string_view body, const JsonLimits& limits = {});

// Any JSON value within the limits (messages of the realtime channel), with the same refusals.
std::expected<json, ApiError> parse_json(std::string_view text, const JsonLimits& limits = {});

}  // namespace verbix::backend
