/*
 * Turns a stored staff row into yes or no answers and lists about rights, branches and approvals.
 * The checks are pure functions of the row; person_at_till is the one step that reads the store,
 * so callers load the row once and pass it to the rest. An owner short-circuits the right, branch
 * and approval checks before any stored data is looked at.
 */
#include "platform/permissions.h"

#include <algorithm>
#include <stdexcept>

#include "platform/capabilities.h"

namespace verbix::backend {
namespace {

// Stripped when approvals are read and added back when they are sent, so both directions must
// share it.
constexpr std::string_view kApprovalPrefix = "approval.";

}  // namespace

store::StaffRow person_at_till(store::Db& db, const Session& session) {
  auto staff =
      store::find_staff(db, session.organisation_id, session.user_id.value_or(session.account_id));
  // The session's account is a foreign key of the session, and a live session's
  // account is active (dispatch checks it), so it is always there.
  if (!staff) throw std::logic_error("the session's staff account is missing");
  return std::move(*staff);
}

// Built on the first call and kept. The views point into the capability table's strings, so that
// table must outlive them unchanged.
std::span<const std::string_view> pos_permission_keys() {
  static const std::vector<std::string_view> keys = [] {
    const CapabilityTable& table = capability_table();
    std::vector<std::string_view> out = {table.gate};
    for (const CapabilityRule& rule : table.capabilities) {
      for (const std::string& key : rule.keys) {
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
      }
    }
    return out;
  }();
  return keys;
}

bool is_owner(const store::StaffRow& staff) {
  return is_owner_role(staff.role);
}

bool is_approver(const store::StaffRow& staff) {
  return is_owner(staff) || staff.role == "org_admin" || staff.role == "admin";
}

std::string role_name(std::string_view role) {
  if (role == "owner") return "Владелец";
  if (role == "org_admin" || role == "admin") return "Администратор";
  if (role == "manager") return "Управляющий";
  if (role == "warehouse") return "Склад";
  if (role == "florist") return "Флорист";
  if (role == "cashier") return "Кассир";
  return "Сотрудник";
}

bool has_permission(const store::StaffRow& staff, std::string_view key) {
  return is_owner(staff) || granted(staff.permissions, key);
}

bool may_use_pos(const store::StaffRow& staff) {
  return has_permission(staff, capability_table().gate);
}

// The binary search needs branch_ids in ascending order; an unsorted list would miss branches the
// employee does have.
bool has_branch_access(const store::StaffRow& staff, std::int64_t branch_id) {
  return is_owner(staff) ||
         std::binary_search(staff.branch_ids.begin(), staff.branch_ids.end(), branch_id);
}

std::vector<std::string> approval_permissions(const store::StaffRow& staff) {
  std::vector<std::string> keys;
  if (is_owner(staff)) return keys;
  auto add = [&](std::string key) {
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(std::move(key));
    }
  };
  if (staff.permissions.is_object()) {
    for (const auto& [key, value] : staff.permissions.items()) {
      // The type test comes first because get<bool> throws on a value that is not a boolean.
      if (key.starts_with(kApprovalPrefix) && value.is_boolean() && value.get<bool>()) {
        // "approval.pos.sales.refund" becomes "pos.sales.refund"; a bare "approval." leaves an
        // empty key, which add drops.
        add(key.substr(kApprovalPrefix.size()));
      }
    }
  }
  if (staff.admin_approval_permissions.is_array()) {
    for (const json& key : staff.admin_approval_permissions) {
      if (key.is_string()) add(key.get<std::string>());
    }
  }
  return keys;
}

// Walking the requested keys, not the protected ones, keeps the caller's order; an owner's
// protected list is empty, so nothing comes back.
std::vector<std::string> needing_approval(const store::StaffRow& staff,
                                          std::span<const std::string> keys) {
  std::vector<std::string> protected_keys = approval_permissions(staff);
  std::vector<std::string> out;
  for (const std::string& key : keys) {
    bool needed =
        std::find(protected_keys.begin(), protected_keys.end(), key) != protected_keys.end();
    if (needed && std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
  }
  return out;
}

json wire_permissions(const store::StaffRow& staff) {
  json map = staff.permissions.is_object() ? staff.permissions : json::object();
  if (staff.admin_approval_permissions.is_array() && !is_owner(staff)) {
    for (const json& key : staff.admin_approval_permissions) {
      // Assignment overwrites, so a key on the list wins over a stored "approval.<key>" of false.
      // The map is a copy; the staff row stays as it was.
      if (key.is_string()) map[std::string(kApprovalPrefix) + key.get<std::string>()] = true;
    }
  }
  return map;
}

}  // namespace verbix::backend
