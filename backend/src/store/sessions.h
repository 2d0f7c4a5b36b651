// POS sessions in the store: a signed-in device, the employee working on it,
// and the register it holds. Only a hash of the bearer token is kept.
//
// A register is occupied exactly while a live (not signed out, not expired)
// session holds it through `register_id`. Signing out releases it; an expired
// holder keeps it only until another device claims it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "store/db.h"
#include "store/session_record.h"

namespace verbix::backend::store {

// How long a session lives without use; every write through it starts the time again.
inline constexpr std::chrono::hours kSessionLifetime{24 * 14};

// Lower-case hex SHA-256 of a token: what the store keeps instead of the token.
std::string token_hash(std::string_view token);

// Why a token opens no session.
enum class SessionRefusal {
  kUnknown,          // nobody holds it, or it was revoked at sign-out
  kExpired,          // past its end
  kAccountDisabled,  // the account that signed the device in was disabled
};

// The live session holding this token. An employee disabled since the PIN
// leaves the session locked. On the writer the session's end moves to `now` +
// kSessionLifetime.
std::expected<Session, SessionRefusal> resolve_session(Db& db, std::string_view token,
                                                       TimePoint now);

// A new session of a device (its user cleared: the PIN comes next). Returns its id.
std::int64_t create_session(Db& db, const Session& session, std::string_view token_hash,
                            TimePoint now);
// A session as it stands now (after a handler changed it), with its end as
// stored. An employee disabled since the PIN reads as nobody.
struct SessionState {
  Session session;
  std::string created_at;
  std::string expires_at;
};
SessionState load_session(Db& db, std::int64_t session_id);

// Puts an employee on the session (nullopt: nobody, the till is locked).
void set_session_user(Db& db, std::int64_t session_id, std::optional<std::int64_t> user_id);
// Moves the session to a register; the caller has checked it is free for this device.
void set_session_register(Db& db, std::int64_t session_id, std::int64_t branch_id,
                          std::int64_t register_id);

// The session fields of a row that selects them under their column names.
Session session_columns(Row row);

struct RegisterHolder {
  std::int64_t session_id = 0;
  std::int64_t device_id = 0;
};
// The live session holding the register, if any.
std::optional<RegisterHolder> register_holder(Db& db, std::int64_t register_id, TimePoint now);
// Lets go of the register where only expired sessions still point at it.
void release_expired_holders(Db& db, std::int64_t register_id, TimePoint now);
// Registers of the organisation held by live sessions.
std::set<std::int64_t> occupied_registers(Db& db, std::int64_t organisation_id, TimePoint now);

struct HeldRegister {
  std::int64_t branch_id = 0;
  std::int64_t register_id = 0;
};
// The register a not-signed-out session of this device points at (expired or
// not): what a new sign-in of the same device takes over.
std::optional<HeldRegister> device_register(Db& db, std::int64_t device_id);

// Signs one session out (its register is released with it).
void revoke_session(Db& db, std::int64_t session_id, TimePoint now);

// Signs a device out everywhere: its live sessions are revoked, and with them the
// register each held (a register is occupied exactly while a live session of
// some device holds it). Returns how many sessions ended. Run on the writer.
int end_device_sessions(Db& db, std::int64_t device_id, TimePoint now);

}  // namespace verbix::backend::store
