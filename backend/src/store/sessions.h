// POS sessions in the store: the token hash, and the lookup dispatch uses to
// turn a bearer token into a Session.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "api/api_error.h"
#include "api/session.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

// Lower-case hex SHA-256 of a token: what the store keeps instead of the token.
std::string token_hash(std::string_view token);

// The live session holding this token; 401 "POS_SESSION_REQUIRED" for a token
// nobody holds (or one revoked at sign-out), "POS_SESSION_EXPIRED" past its end.
std::expected<Session, ApiError> resolve_session(Db& db, std::string_view token, TimePoint now);

// Signs a device out everywhere: its live sessions are revoked, and with them the
// register each held (a register is occupied exactly while a live session of
// some device holds it). Returns how many sessions ended. Run on the writer.
int end_device_sessions(Db& db, std::int64_t device_id, TimePoint now);

}  // namespace verbix::backend::store
