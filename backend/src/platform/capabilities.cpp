/*
 * Answers whether an employee holds a capability, from a table parsed out of the embedded JSON.
 * has_capability finds the rule by name, then weighs the role, the gate key and the rule's own
 * keys against the employee's permission map.
 */
#include "platform/capabilities.h"

#include <stdexcept>

#include "common/json.h"
#include "common/text.h"

namespace verbix::backend {

// The text of rules/capabilities.json, written into a generated source at build time.
extern const std::string_view kCapabilitiesJson;

bool granted(const json& permissions, std::string_view key) {
  if (!permissions.is_object()) return false;
  auto it = permissions.find(key);
  // The type is tested before get<bool>(), which throws on a value that is not a boolean.
  return it != permissions.end() && it->is_boolean() && it->get<bool>();
}

CapabilityTable parse_capability_table(std::string_view text) {
  // A missing required field throws through at(); "behaviour" alone may be left out and then means
  // false.
  const json doc = json::parse(text);
  CapabilityTable table{.gate = doc.at("gate").get<std::string>(),
                        .owner_role = doc.at("owner").at("role").get<std::string>()};
  for (const json& entry : doc.at("capabilities")) {
    table.capabilities.push_back({.name = entry.at("name").get<std::string>(),
                                  .keys = entry.at("keys").get<std::vector<std::string>>(),
                                  .behaviour = entry.value("behaviour", false)});
  }
  return table;
}

const CapabilityTable& capability_table() {
  // A local static is initialised once even with several threads, and the pointers find_capability
  // returns into it stay valid while the program runs.
  static const CapabilityTable table = parse_capability_table(kCapabilitiesJson);
  return table;
}

bool is_owner_role(std::string_view role) {
  // The role is lowered but the table's name is not, so the table must spell it in lower case.
  return ascii_lower(trim(role)) == capability_table().owner_role;
}

const CapabilityRule* find_capability(std::string_view name) {
  for (const CapabilityRule& rule : capability_table().capabilities) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

bool has_capability(const store::StaffRow& staff, std::string_view name) {
  const CapabilityRule* rule = find_capability(name);
  if (rule == nullptr) throw std::logic_error("unknown capability " + std::string(name));
  const CapabilityTable& table = capability_table();
  const bool owner = is_owner_role(staff.role);
  // With an empty map, an owner passes a right here, but for a behaviour falls through to the keys
  // and gets false. An owner skips the gate in both cases; anyone else needs the gate and one key.
  if (owner && !rule->behaviour) return true;
  if (!owner && !granted(staff.permissions, table.gate)) return false;
  for (const std::string& key : rule->keys) {
    if (granted(staff.permissions, key)) return true;
  }
  return false;
}

}  // namespace verbix::backend
