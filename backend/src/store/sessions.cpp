#include "store/sessions.h"

#include <sodium.h>

namespace verbix::backend::store {

std::string token_hash(std::string_view token) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::expected<Session, ApiError> resolve_session(Db& db, std::string_view token, TimePoint now) {
  auto found = db.query(
                     "SELECT id, organisation_id, device_id, account_id, user_id, branch_id,"
                     " register_id, expires_at, revoked_at FROM pos_sessions WHERE token_hash = ?1")
                   .bind_all(token_hash(token))
                   .first([](Row row) {
                     Session session{
                         .id = row.get<std::int64_t>("id"),
                         .organisation_id = row.get<std::int64_t>("organisation_id"),
                         .device_id = row.get<std::int64_t>("device_id"),
                         .account_id = row.get<std::int64_t>("account_id"),
                         .user_id = row.get<std::optional<std::int64_t>>("user_id"),
                         .branch_id = row.get<std::optional<std::int64_t>>("branch_id"),
                         .register_id = row.get<std::optional<std::int64_t>>("register_id"),
                     };
                     return std::tuple(session, row.get<std::string>("expires_at"),
                                       row.is_null("revoked_at"));
                   });
  if (!found) return std::unexpected(ApiError::session_required());
  auto& [session, expires_at, live] = *found;
  if (!live) return std::unexpected(ApiError::session_required());
  auto expires = parse_iso8601(expires_at);
  if (!expires || *expires <= now) {
    return std::unexpected(
        ApiError{401, "POS_SESSION_EXPIRED", "Сессия кассы истекла. Войдите снова."});
  }
  return session;
}

int end_device_sessions(Db& db, std::int64_t device_id, TimePoint now) {
  return db
      .query("UPDATE pos_sessions SET revoked_at = ?2 WHERE device_id = ?1 AND revoked_at IS NULL")
      .bind_all(device_id, iso8601(now))
      .run();
}

}  // namespace verbix::backend::store
