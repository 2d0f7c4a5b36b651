/*
 * Stores approvals under the hash of the token's text, so a lookup needs the same hash and the
 * text itself is not kept. A caller inserts a token, later finds it by hash, checks it, and then
 * marks it used by id. The marking step decides which of several callers wins.
 */
#include "store/approval_tokens.h"

#include <chrono>

namespace verbix::backend::store {

void insert_approval_token(Db& db, std::string_view token_hash, const ApprovalToken& token,
                           TimePoint now) {
  // Expired tokens stay for another 24 hours. Times are compared as text, so token.expires_at must
  // have the format iso8601 writes.
  db.query("DELETE FROM approval_tokens WHERE expires_at < ?1")
      .bind_all(iso8601(now - std::chrono::hours(24)))
      .run();
  db.query(
        "INSERT INTO approval_tokens (session_id, token_hash, permissions, request_hash,"
        " approved_by, created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind_all(token.session_id, token_hash, json(token.permissions), token.request_hash,
                token.approved_by, iso8601(now), token.expires_at)
      .run();
}

// Returns used and expired tokens too; the caller must check used_at, expires_at, session and
// request hash.
std::optional<ApprovalToken> find_approval_token(Db& db, std::string_view token_hash) {
  return db
      .query(
          "SELECT id, session_id, permissions, request_hash, approved_by, expires_at, used_at"
          " FROM approval_tokens WHERE token_hash = ?1")
      .bind_all(token_hash)
      .first([](Row row) {
        return ApprovalToken{
            .id = row.get<std::int64_t>("id"),
            .session_id = row.get<std::int64_t>("session_id"),
            .permissions = row.get<json>("permissions").get<std::vector<std::string>>(),
            .request_hash = row.get<std::string>("request_hash"),
            .approved_by = row.get<std::int64_t>("approved_by"),
            .expires_at = row.get<std::string>("expires_at"),
            .used_at = row.get<std::optional<std::string>>("used_at"),
        };
      });
}

bool use_approval_token(Db& db, std::int64_t id, TimePoint now) {
  // Test and write are one statement, so a second call changes no row and gets false.
  return db.query("UPDATE approval_tokens SET used_at = ?2 WHERE id = ?1 AND used_at IS NULL")
             .bind_all(id, iso8601(now))
             .run() == 1;
}

}  // namespace verbix::backend::store
