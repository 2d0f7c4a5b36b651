// The signed-in till behind a request, as dispatch resolves it from the bearer
// token once per request. Handlers read it; none of them checks a token itself.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "core/clock.h"
#include "platform/api_error.h"
#include "store/session_record.h"

namespace verbix::backend {

namespace store {
class Db;
}

// Looks a token up: the session, or the refusal to answer with (401
// "POS_SESSION_REQUIRED" for an unknown token, "POS_SESSION_EXPIRED" for an old one).
using SessionResolver = std::function<std::expected<Session, ApiError>(
    store::Db&, std::string_view token, TimePoint now)>;

// The store's lookups as requests are answered: a refusal becomes 401
// "POS_SESSION_REQUIRED", "POS_SESSION_EXPIRED" or 403 "POS_ACCESS_DENIED".
std::expected<Session, ApiError> resolve_session(store::Db& db, std::string_view token,
                                                 TimePoint now);
// The same for a till's command calls (store::resolve_command_session).
std::expected<Session, ApiError> resolve_command_session(store::Db& db, std::string_view token,
                                                         TimePoint now);

// The token of an "Authorization: Bearer <token>" header, or nullopt.
std::optional<std::string_view> bearer_token(std::string_view authorization);

}  // namespace verbix::backend
