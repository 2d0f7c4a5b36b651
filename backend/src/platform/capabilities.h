// The rights table the till and the backend share (rules/capabilities.json,
// compiled in): each capability with the permission keys behind it, the key
// every right needs, and who passes every test.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "store/staff_repository.h"

namespace verbix::backend {

struct CapabilityRule {
  std::string name;               // "canSell"
  std::vector<std::string> keys;  // any one exactly true grants it
  bool behaviour = false;         // a switch, not a right: an owner does not pass it for free
};

struct CapabilityTable {
  std::string gate;                          // "pos.enabled": no right without it
  std::string owner_role;                    // "owner": every right, whatever the map says
  std::vector<CapabilityRule> capabilities;  // in the table's order
};

// Parsed once, on first use; a table that does not parse is a build defect and throws.
const CapabilityTable& capability_table();
// Parses a table's text (for the embedded one and for tests).
CapabilityTable parse_capability_table(std::string_view text);

// The rule of this name, or null.
const CapabilityRule* find_capability(std::string_view name);

// The role names the owner, in any case and spacing ("Owner").
bool is_owner_role(std::string_view role);

// The key is exactly true in the permission map (1 or "true" are not).
bool granted(const json& permissions, std::string_view key);

// The employee holds the capability. Throws std::logic_error for a name not in the table.
bool has_capability(const store::StaffRow& staff, std::string_view name);

}  // namespace verbix::backend
