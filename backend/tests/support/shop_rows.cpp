/*
 * Inserts one shop row per call with plain SQL and returns its id, so a test builds only what it
 * needs. Calls go parents first: an organisation, then its branches and users, then registers, and
 * sign_in last, which ties them together in a session. Nothing here checks that the ids passed in
 * belong to one organisation; that is up to the caller.
 */
#include "support/shop_rows.h"

#include "core/clock.h"
#include "store/sessions.h"

namespace verbix::backend::test {

// The counter is shared with user(): a first organisation gets code "S1" and a user added next
// gets "user-2". It belongs to the object, so a second ShopRows on the same store starts from 1
// again.
std::int64_t ShopRows::organisation() {
  db_.query("INSERT INTO organisations (code, name) VALUES (?1, 'Тест')")
      .bind_all("S" + std::to_string(++counter_))
      .run();
  return db_.last_insert_id();
}

std::int64_t ShopRows::branch(std::int64_t organisation_id) {
  db_.query("INSERT INTO branches (organisation_id, name) VALUES (?1, 'Филиал')")
      .bind_all(organisation_id)
      .run();
  return db_.last_insert_id();
}

std::int64_t ShopRows::cash_register(std::int64_t branch_id) {
  db_.query("INSERT INTO registers (branch_id, name) VALUES (?1, 'Касса')")
      .bind_all(branch_id)
      .run();
  return db_.last_insert_id();
}

// The password column receives a bare '-' rather than a hash, so these users are meant to act
// through sign_in's token.
std::int64_t ShopRows::user(std::int64_t organisation_id, const std::string& role,
                            const json& permissions) {
  db_.query(
         "INSERT INTO users (organisation_id, login, full_name, role, password_hash, permissions)"
         " VALUES (?1, ?2, 'Сотрудник', ?3, '-', ?4)")
      .bind_all(organisation_id, "user-" + std::to_string(++counter_), role, permissions.dump())
      .run();
  return db_.last_insert_id();
}

Session ShopRows::sign_in(const std::string& token, std::int64_t organisation_id,
                          std::int64_t user_id, std::optional<std::int64_t> branch_id,
                          std::optional<std::int64_t> register_id) {
  const auto now = std::chrono::system_clock::now();
  // The assignment may already exist when a user signs in again at the same branch; the conflict
  // clause lets that pass. Without a branch no assignment is made.
  if (branch_id) {
    db_.query(
           "INSERT INTO user_branches (user_id, branch_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING")
        .bind_all(user_id, *branch_id)
        .run();
  }
  // The device key comes from the token, so "a" gives "device-a" and each sign-in should bring a
  // new token.
  db_.query("INSERT INTO devices (organisation_id, device_key, created_at) VALUES (?1, ?2, ?3)")
      .bind_all(organisation_id, "device-" + token, iso8601(now))
      .run();
  // Saved before the session insert, which changes the last id; the Session below then reads its
  // own id from it.
  const auto device = db_.last_insert_id();
  db_.query(
         "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
         " register_id, token_hash, created_at, expires_at)"
         " VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind_all(organisation_id, device, user_id, branch_id, register_id, store::token_hash(token),
                iso8601(now), iso8601(now + std::chrono::hours(1)))
      .run();
  return Session{.id = db_.last_insert_id(),
                 .organisation_id = organisation_id,
                 .device_id = device,
                 .account_id = user_id,
                 .user_id = user_id,
                 .branch_id = branch_id,
                 .register_id = register_id};
}

}  // namespace verbix::backend::test
