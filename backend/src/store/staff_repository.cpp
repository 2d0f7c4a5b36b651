/*
 * Reads and creates staff accounts, which lie in two tables: users, and user_branches with a row
 * for each branch an account may use. The reads gather the branch ids in a subquery as one text
 * column, so an account stays one row, and read_staff splits that text again. The dialect supplies
 * the SQL for the list because engines write it differently. Lookups are bound to an organisation,
 * so an id or login from another one finds nothing.
 */
#include "store/staff_repository.h"

#include <algorithm>
#include <charconv>

namespace verbix::backend::store {
namespace {

// "3,1,2" from the dialect's comma_list, as ascending ids.
std::vector<std::int64_t> parse_ids(const std::optional<std::string>& text) {
  std::vector<std::int64_t> ids;
  // An account without branches has nothing to join, which gives NULL and so an empty list.
  if (!text) return ids;
  const char* at = text->data();
  const char* end = at + text->size();
  while (at < end) {
    std::int64_t id = 0;
    auto [next, error] = std::from_chars(at, end, id);
    // Text that is not a number ends the reading; the ids found so far are kept.
    if (error != std::errc()) break;
    ids.push_back(id);
    // `next` stands on the comma, so one more step reaches the next id. In "3,1,2" the reads start
    // at offsets 0, 2 and 4; after the last one `next` equals `end` and the loop stops.
    at = next < end ? next + 1 : next;
  }
  // The subquery sets no order, so the ascending order of branch_ids is made here.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Reads by column name, so the three SELECT lists below must stay alike and name the subquery
// branch_ids.
StaffRow read_staff(const Row& row) {
  return StaffRow{
      .id = row.get<std::int64_t>("id"),
      .organisation_id = row.get<std::int64_t>("organisation_id"),
      .login = row.get<std::string>("login"),
      .full_name = row.get<std::string>("full_name"),
      .role = row.get<std::string>("role"),
      .password_hash = row.get<std::string>("password_hash"),
      .pin_hash = row.get<std::optional<std::string>>("pin_hash"),
      .permissions = row.get<json>("permissions"),
      .admin_approval_permissions = row.get<json>("admin_approval_permissions"),
      .avatar_url = row.get<std::optional<std::string>>("avatar_url"),
      .active = row.get<bool>("active"),
      .branch_ids = parse_ids(row.get<std::optional<std::string>>("branch_ids")),
  };
}

}  // namespace

// Disabled accounts are found too, here and in find_staff_by_login; the caller has to look at
// `active`.
std::optional<StaffRow> find_staff(Db& db, std::int64_t organisation_id, std::int64_t id) {
  return db
      .query(
          "SELECT id, organisation_id, login, full_name, role, password_hash, pin_hash,"
          " permissions, admin_approval_permissions, avatar_url, active,"
          " (SELECT " +
          db.dialect().comma_list("branch_id") +
          " FROM user_branches WHERE user_id = users.id)"
          " AS branch_ids FROM users WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(id, organisation_id)
      .first(read_staff);
}

std::optional<StaffRow> find_staff_by_login(Db& db, std::int64_t organisation_id,
                                            std::string_view login) {
  return db
      .query(
          "SELECT id, organisation_id, login, full_name, role, password_hash, pin_hash,"
          " permissions, admin_approval_permissions, avatar_url, active,"
          " (SELECT " +
          db.dialect().comma_list("branch_id") +
          " FROM user_branches WHERE user_id = users.id)"
          " AS branch_ids FROM users WHERE organisation_id = ?1 AND login = ?2")
      .bind_all(organisation_id, login)
      .first(read_staff);
}

std::vector<StaffRow> list_active_staff(Db& db, std::int64_t organisation_id) {
  auto query =
      db.query(
            "SELECT id, organisation_id, login, full_name, role, password_hash, pin_hash,"
            " permissions, admin_approval_permissions, avatar_url, active,"
            " (SELECT " +
            db.dialect().comma_list("branch_id") +
            " FROM user_branches WHERE user_id = users.id)"
            " AS branch_ids FROM users WHERE organisation_id = ?1 AND active = 1 ORDER BY id")
          .bind_all(organisation_id);
  std::vector<StaffRow> out;
  while (query.next()) out.push_back(read_staff(query.row()));
  return out;
}

// `s.id` is ignored, as the database assigns the id. The account and its branches are separate
// statements and no transaction is started here, so a caller that needs all or nothing opens one.
std::int64_t insert_staff(Db& db, const StaffRow& s) {
  db.query(
        "INSERT INTO users (organisation_id, login, full_name, role, password_hash, pin_hash,"
        " permissions, admin_approval_permissions, avatar_url, active)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
      .bind_all(s.organisation_id, s.login, s.full_name, s.role, s.password_hash, s.pin_hash,
                s.permissions, s.admin_approval_permissions, s.avatar_url, s.active)
      .run();
  // Must be read before the loop, whose own inserts can change the connection's last id.
  std::int64_t id = db.last_insert_id();
  for (std::int64_t branch : s.branch_ids) {
    db.query("INSERT INTO user_branches (user_id, branch_id) VALUES (?1, ?2)")
        .bind_all(id, branch)
        .run();
  }
  return id;
}

}  // namespace verbix::backend::store
