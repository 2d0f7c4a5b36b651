// What an employee may do at the till: the permission keys the till reads, the
// roles, and which actions need an administrator's password for whom.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "platform/capabilities.h"
#include "platform/session.h"
#include "store/db.h"
#include "store/staff_repository.h"

namespace verbix::backend {

// Every "pos." key the till reads, from the rights table: the gate, then each
// capability's keys in the table's order, once each (rights, and the one
// behaviour flag "pos.behavior.returnToPinAfterAction").
std::span<const std::string_view> pos_permission_keys();

// Who is asking: the employee signed in by PIN, or while the till is locked
// the one who signed the device in.
store::StaffRow person_at_till(store::Db& db, const Session& session);

bool is_owner(const store::StaffRow& staff);
// Whose password approves protected actions: an owner or an administrator.
bool is_approver(const store::StaffRow& staff);
// The role's name as the till shows it ("Кассир").
std::string role_name(std::string_view role);

// The key is exactly true in the map; owners have every right.
bool has_permission(const store::StaffRow& staff, std::string_view key);
// May work at the till at all ("pos.enabled").
bool may_use_pos(const store::StaffRow& staff);
bool has_branch_access(const store::StaffRow& staff, std::int64_t branch_id);

// The keys that need an administrator's password for this employee: "approval.<key>"
// true in the map, or the key in the account's approval list. None for an owner.
std::vector<std::string> approval_permissions(const store::StaffRow& staff);
// The subset of `keys` that needs approval for this employee, in the order asked, once each.
std::vector<std::string> needing_approval(const store::StaffRow& staff,
                                          std::span<const std::string> keys);

// The permission map as the till receives it: the stored map, with each key of the
// approval list also shown as "approval.<key>" true (the till reads the map first).
json wire_permissions(const store::StaffRow& staff);

}  // namespace verbix::backend
