/*
 * Keeps one row per device for its print agent and reads it back with display names. Saving writes
 * only the agent's own columns; the names come from joins with devices, branches and registers on
 * each read, so a renamed branch shows up without saving the agent again. Both reads go through
 * read_agent and therefore have to supply the same three name aliases.
 */
#include "store/print_agent_repository.h"

namespace verbix::backend::store {
namespace {

// An agent may have no branch or register, and the left joins then give NULL names, which become
// "" here.
PrintAgent read_agent(const Row& row) {
  return PrintAgent{
      .device_id = row.get<std::int64_t>("device_id"),
      .organisation_id = row.get<std::int64_t>("organisation_id"),
      .branch_id = row.get<std::optional<std::int64_t>>("branch_id"),
      .register_id = row.get<std::optional<std::int64_t>>("register_id"),
      .agent_version = row.get<std::string>("agent_version"),
      .protocol_version = row.get<int>("protocol_version"),
      .capabilities = row.get<json>("capabilities"),
      .last_heartbeat_at = row.get<std::string>("last_heartbeat_at"),
      .device_name = row.get<std::optional<std::string>>("device_name").value_or(""),
      .branch_name = row.get<std::optional<std::string>>("branch_name").value_or(""),
      .register_name = row.get<std::optional<std::string>>("register_name").value_or(""),
  };
}

}  // namespace

// The device_id conflict turns a repeated save into a full replacement: an absent branch_id or
// register_id clears the stored one. The three name fields are ignored.
void save_print_agent(Db& db, const PrintAgent& agent) {
  db.query(
        "INSERT INTO print_agents (device_id, organisation_id, branch_id, register_id,"
        " agent_version, protocol_version, capabilities, last_heartbeat_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
        " ON CONFLICT (device_id) DO UPDATE SET organisation_id = excluded.organisation_id,"
        " branch_id = excluded.branch_id, register_id = excluded.register_id,"
        " agent_version = excluded.agent_version, protocol_version = excluded.protocol_version,"
        " capabilities = excluded.capabilities, last_heartbeat_at = excluded.last_heartbeat_at")
      .bind_all(agent.device_id, agent.organisation_id, agent.branch_id, agent.register_id,
                agent.agent_version, agent.protocol_version, agent.capabilities,
                agent.last_heartbeat_at)
      .run();
}

std::optional<PrintAgent> find_print_agent(Db& db, std::int64_t organisation_id,
                                           std::int64_t device_id) {
  // ?2 is tested against both the agent row and the device. If the two name different
  // organisations, the agent is not found for either of them.
  return db
      .query(
          "SELECT a.*, d.name AS device_name, b.name AS branch_name, r.name AS register_name"
          " FROM print_agents a JOIN devices d ON d.id = a.device_id"
          " LEFT JOIN branches b ON b.id = a.branch_id"
          " LEFT JOIN registers r ON r.id = a.register_id"
          " WHERE a.device_id = ?1 AND a.organisation_id = ?2 AND d.organisation_id = ?2")
      .bind_all(device_id, organisation_id)
      .first(read_agent);
}

std::vector<PrintAgent> list_print_agents(Db& db, std::int64_t organisation_id,
                                          std::optional<std::int64_t> first_branch) {
  // For first_branch 5, agents of branch 5 sort as 0 and the others as 1. Without a first branch,
  // or for an agent that has none, the comparison is NULL and falls to ELSE, so the names alone
  // decide. device_id settles ties between equal names.
  auto query = db.query(
      "SELECT a.*, d.name AS device_name, b.name AS branch_name, r.name AS register_name"
      " FROM print_agents a JOIN devices d ON d.id = a.device_id"
      " LEFT JOIN branches b ON b.id = a.branch_id"
      " LEFT JOIN registers r ON r.id = a.register_id"
      " WHERE a.organisation_id = ?1 AND d.organisation_id = ?1"
      " ORDER BY CASE WHEN a.branch_id = ?2 THEN 0 ELSE 1 END, b.name, r.name, d.name,"
      " a.device_id");
  query.bind_all(organisation_id, first_branch);
  std::vector<PrintAgent> out;
  while (query.next()) out.push_back(read_agent(query.row()));
  return out;
}

}  // namespace verbix::backend::store
