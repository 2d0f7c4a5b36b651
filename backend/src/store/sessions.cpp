/*
 * Keeps signed-in tills as rows of pos_sessions and moves each row through its life: inserted at
 * sign-in, given an employee and a register, extended while in use, then revoked or left to run
 * out. register_holder and occupied_registers test for a live row in SQL, while resolve_session
 * reads the row first so that it can tell the refusals apart. The register is a column of the
 * session, so revoking leaves register_id in place and the revoked_at filters are what free it.
 * Stored times are compared as iso8601 text, so that format has to sort in time order.
 */
#include "store/sessions.h"

#include <sodium.h>

#include "common/hex.h"

namespace verbix::backend::store {

// Columns are looked up by name, so every query that uses this must select all seven, computed
// ones under the same alias, as load_session does for user_id.
Session session_columns(Row row) {
  return {
      .id = row.get<std::int64_t>("id"),
      .organisation_id = row.get<std::int64_t>("organisation_id"),
      .device_id = row.get<std::int64_t>("device_id"),
      .account_id = row.get<std::int64_t>("account_id"),
      .user_id = row.get<std::optional<std::int64_t>>("user_id"),
      .branch_id = row.get<std::optional<std::int64_t>>("branch_id"),
      .register_id = row.get<std::optional<std::int64_t>>("register_id"),
  };
}
namespace {

// Extending on every write would rewrite the row on each sale; once an hour is enough.
constexpr std::chrono::hours kExtendAfter{1};

}  // namespace

// The same token gives the same text each time, which is what lets resolve_session find the row by
// equality.
std::string token_hash(std::string_view token) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return hex_encode(digest);
}

std::expected<Session, SessionRefusal> resolve_session(Db& db, std::string_view token,
                                                       TimePoint now) {
  struct Found {
    Session session;
    std::string expires_at;
    bool live;
    bool account_active;
    bool user_active;
  };
  // The account is an inner join, so a session without its account row is not found at all. The
  // employee is a left join because user_id is NULL while the till is locked; COALESCE then counts
  // "nobody" as active, leaving nothing to clear below.
  auto found =
      db.query(
            "SELECT s.id, s.organisation_id, s.device_id, s.account_id, s.user_id, s.branch_id,"
            " s.register_id, s.expires_at, s.revoked_at IS NULL AS live,"
            " a.active AS account_active, COALESCE(u.active, 1) AS user_active"
            " FROM pos_sessions s JOIN users a ON a.id = s.account_id"
            " LEFT JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?1")
          .bind_all(token_hash(token))
          .first([](Row row) {
            return Found{
                .session = session_columns(row),
                .expires_at = row.get<std::string>("expires_at"),
                .live = row.get<bool>("live"),
                .account_active = row.get<bool>("account_active"),
                .user_active = row.get<bool>("user_active"),
            };
          });
  // The order of the checks decides the answer: a session both revoked and past its end is
  // reported as kUnknown, not kExpired.
  if (!found || !found->live) return std::unexpected(SessionRefusal::kUnknown);
  auto expires = parse_iso8601(found->expires_at);
  // An end that cannot be parsed counts as expired. An end equal to `now` does too, in step with
  // `expires_at > ?2` in the register queries.
  if (!expires || *expires <= now) {
    return std::unexpected(SessionRefusal::kExpired);
  }
  if (!found->account_active) {
    return std::unexpected(SessionRefusal::kAccountDisabled);
  }
  Session& session = found->session;
  // Only the returned copy is locked; the row keeps its user_id, so load_session has to test the
  // employee again.
  if (!found->user_active) session.user_id.reset();
  // The lifetime is 336 hours, so the row is rewritten only when less than 335 remain, that is,
  // more than an hour after the last extension. Other connections skip the write and still resolve
  // the session.
  if (db.mode() == Mode::kWriter && *expires < now + kSessionLifetime - kExtendAfter) {
    db.query("UPDATE pos_sessions SET expires_at = ?2 WHERE id = ?1")
        .bind_all(session.id, iso8601(now + kSessionLifetime))
        .run();
  }
  return session;
}

// Takes the hash, not the token, and ignores `s.id` and `s.user_id`: the id comes from the
// database and the user is written as NULL.
std::int64_t create_session(Db& db, const Session& s, std::string_view hash, TimePoint now) {
  db.query(
        "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
        " register_id, token_hash, created_at, expires_at)"
        " VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, ?7, ?8)")
      .bind_all(s.organisation_id, s.device_id, s.account_id, s.branch_id, s.register_id, hash,
                iso8601(now), iso8601(now + kSessionLifetime))
      .run();
  return db.last_insert_id();
}

// Does not look at revocation or expiry. The id must belong to an existing row, since value()
// throws when there is none.
SessionState load_session(Db& db, std::int64_t session_id) {
  return db
      .query(
          "SELECT s.id, s.organisation_id, s.device_id, s.account_id,"
          " CASE WHEN u.active = 1 THEN s.user_id END AS user_id, s.branch_id, s.register_id,"
          " s.created_at, s.expires_at FROM pos_sessions s LEFT JOIN users u ON u.id = s.user_id"
          " WHERE s.id = ?1")
      .bind_all(session_id)
      .first([](Row row) {
        return SessionState{
            .session = session_columns(row),
            .created_at = row.get<std::string>("created_at"),
            .expires_at = row.get<std::string>("expires_at"),
        };
      })
      .value();
}

void set_session_user(Db& db, std::int64_t session_id, std::optional<std::int64_t> user_id) {
  db.query("UPDATE pos_sessions SET user_id = ?2 WHERE id = ?1")
      .bind_all(session_id, user_id)
      .run();
}

// Branch and register change in one statement, so the row never pairs a new register with the old
// branch.
void set_session_register(Db& db, std::int64_t session_id, std::int64_t branch_id,
                          std::int64_t register_id) {
  db.query("UPDATE pos_sessions SET branch_id = ?2, register_id = ?3 WHERE id = ?1")
      .bind_all(session_id, branch_id, register_id)
      .run();
}

// If several live sessions point at the register, the newest wins. The device id lets a caller
// tell its own device from another.
std::optional<RegisterHolder> register_holder(Db& db, std::int64_t register_id, TimePoint now) {
  return db
      .query(
          "SELECT id, device_id FROM pos_sessions WHERE register_id = ?1 AND revoked_at IS NULL"
          " AND expires_at > ?2 ORDER BY id DESC LIMIT 1")
      .bind_all(register_id, iso8601(now))
      .first([](Row row) {
        return RegisterHolder{row.get<std::int64_t>("id"), row.get<std::int64_t>("device_id")};
      });
}

// The exact complement of register_holder's time test: an end equal to `now` is released here and
// is not a holder there. Once cleared, the row is no longer found by device_register either.
void release_expired_holders(Db& db, std::int64_t register_id, TimePoint now) {
  db.query(
        "UPDATE pos_sessions SET register_id = NULL WHERE register_id = ?1"
        " AND revoked_at IS NULL AND expires_at <= ?2")
      .bind_all(register_id, iso8601(now))
      .run();
}

std::set<std::int64_t> occupied_registers(Db& db, std::int64_t organisation_id, TimePoint now) {
  auto query = db.query(
                     "SELECT register_id FROM pos_sessions WHERE organisation_id = ?1"
                     " AND register_id IS NOT NULL AND revoked_at IS NULL AND expires_at > ?2")
                   .bind_all(organisation_id, iso8601(now));
  std::set<std::int64_t> out;
  while (query.next()) out.insert(query.row().get<std::int64_t>("register_id"));
  return out;
}

std::optional<HeldRegister> device_register(Db& db, std::int64_t device_id) {
  return db
      .query(
          "SELECT branch_id, register_id FROM pos_sessions WHERE device_id = ?1"
          " AND register_id IS NOT NULL AND revoked_at IS NULL ORDER BY id DESC LIMIT 1")
      .bind_all(device_id)
      .first([](Row row) {
        return HeldRegister{row.get<std::int64_t>("branch_id"),
                            row.get<std::int64_t>("register_id")};
      });
}

void revoke_session(Db& db, std::int64_t session_id, TimePoint now) {
  // The revoked_at test keeps the first sign-out time when a session is revoked twice.
  db.query("UPDATE pos_sessions SET revoked_at = ?2 WHERE id = ?1 AND revoked_at IS NULL")
      .bind_all(session_id, iso8601(now))
      .run();
}

// The count includes sessions that had expired without being signed out, but not those already
// revoked.
int end_device_sessions(Db& db, std::int64_t device_id, TimePoint now) {
  return db
      .query("UPDATE pos_sessions SET revoked_at = ?2 WHERE device_id = ?1 AND revoked_at IS NULL")
      .bind_all(device_id, iso8601(now))
      .run();
}

}  // namespace verbix::backend::store
