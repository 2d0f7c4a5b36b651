// The print agents of desktop tills: what each one last reported, and where
// its device is signed in, with the names the target picker shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/db.h"

namespace verbix::backend::store {

struct PrintAgent {
  std::int64_t device_id = 0;
  std::int64_t organisation_id = 0;
  std::optional<std::int64_t> branch_id;
  std::optional<std::int64_t> register_id;
  std::string agent_version;
  int protocol_version = 1;
  json capabilities = json::object();
  std::string last_heartbeat_at;
  // Read only: the names of the device, its branch and register.
  std::string device_name;
  std::string branch_name;
  std::string register_name;
};

// Inserts or replaces the device's agent row.
void save_print_agent(Db& db, const PrintAgent& agent);
std::optional<PrintAgent> find_print_agent(Db& db, std::int64_t organisation_id,
                                           std::int64_t device_id);
// The organisation's agents, those of `first_branch` first, then by branch,
// register and device name.
std::vector<PrintAgent> list_print_agents(Db& db, std::int64_t organisation_id,
                                          std::optional<std::int64_t> first_branch);

}  // namespace verbix::backend::store
