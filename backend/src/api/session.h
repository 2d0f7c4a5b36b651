// The signed-in till behind a request, as dispatch resolves it from the bearer
// token once per request. Handlers read it; none of them checks a token itself.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "api/api_error.h"
#include "core/clock.h"

namespace verbix::backend {

namespace store {
class Db;
}

struct Session {
  std::int64_t id = 0;  // the POS session
  std::int64_t organisation_id = 0;
  std::int64_t device_id = 0;
  std::int64_t account_id = 0;          // the staff account that signed the device in
  std::optional<std::int64_t> user_id;  // the employee unlocked by PIN; none while locked
  std::optional<std::int64_t> branch_id;
  std::optional<std::int64_t> register_id;
};

// Looks a token up: the session, or the refusal to answer with (401
// "POS_SESSION_REQUIRED" for an unknown token, "POS_SESSION_EXPIRED" for an old one).
using SessionResolver = std::function<std::expected<Session, ApiError>(
    store::Db&, std::string_view token, TimePoint now)>;

// The token of an "Authorization: Bearer <token>" header, or nullopt.
std::optional<std::string_view> bearer_token(std::string_view authorization);

}  // namespace verbix::backend
