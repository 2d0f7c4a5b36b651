// Where a phone or a browser till can send receipts: the desktop tills of the
// organisation that run a print agent, online while their heartbeats are recent.
#include "routes/routes.h"
#include "store/print_agent_repository.h"
#include "wire/printing_json.h"

namespace verbix::backend {
namespace {

Outcome list_targets(Call& call) {
  const Session& till = call.till();
  json targets = json::array();
  for (const auto& agent :
       store::list_print_agents(call.db(), till.organisation_id, till.branch_id)) {
    targets.push_back(print_target_json(agent, call.now));
  }
  return Reply(json{{"targets", std::move(targets)}});
}

}  // namespace

void add_print_target_routes(Router& router) {
  router.get("/api/pos/print-targets", list_targets, {.rights = any_employee()});
}

}  // namespace verbix::backend
