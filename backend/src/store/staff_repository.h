// Staff accounts: sign-in secrets, role, permission map, approval list and
// branch access.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/db.h"

namespace verbix::backend::store {

struct StaffRow {
  std::int64_t id = 0;
  std::int64_t organisation_id = 0;
  std::string login;
  std::string full_name;
  std::string role;  // role key: "owner", "admin", "cashier", "florist", ...
  std::string password_hash;
  std::optional<std::string> pin_hash;
  json permissions = json::object();                // permission key → boolean
  json admin_approval_permissions = json::array();  // permission keys
  std::optional<std::string> avatar_url;
  bool active = true;
  std::vector<std::int64_t> branch_ids;  // ascending
};

std::optional<StaffRow> find_staff(Db& db, std::int64_t organisation_id, std::int64_t id);
std::optional<StaffRow> find_staff_by_login(Db& db, std::int64_t organisation_id,
                                            std::string_view login);
// Active accounts of the organisation, in id order.
std::vector<StaffRow> list_active_staff(Db& db, std::int64_t organisation_id);

// Creation, for the demo shop and for tests. Returns the new id.
std::int64_t insert_staff(Db& db, const StaffRow& staff);

}  // namespace verbix::backend::store
