// Branches: those the person at the till may work in (the sign-in's branch
// step), and all of the organisation's (to complete the session's branch).
#include "platform/permissions.h"
#include "routes/routes.h"
#include "store/organisation_repository.h"
#include "wire/records.h"

namespace verbix::backend {
namespace {

// Inactive branches are sent too, marked so; `meta.totalBranches` counts the
// organisation's active ones, so the till can tell "no branches yet" from
// "none of them is yours".
Outcome pos_branches(Call& call) {
  const Session& till = call.till();
  store::StaffRow person = person_at_till(call.db(), till);
  json branches = json::array();
  int total_active = 0;
  int accessible_active = 0;
  for (const store::BranchRow& branch : store::list_branches(call.db(), till.organisation_id)) {
    total_active += branch.active ? 1 : 0;
    if (!has_branch_access(person, branch.id)) continue;
    accessible_active += branch.active ? 1 : 0;
    branches.push_back(branch_record(branch));
  }
  json meta = {{"totalBranches", total_active}};
  if (total_active > 0 && accessible_active == 0) meta["reason"] = "no_branch_access";
  return Reply(json{{"branches", std::move(branches)}, {"meta", std::move(meta)}});
}

Outcome organisation_branches(Call& call) {
  json branches = json::array();
  for (const store::BranchRow& branch :
       store::list_branches(call.db(), call.till().organisation_id)) {
    branches.push_back(branch_record(branch));
  }
  return Reply(json{{"branches", std::move(branches)}});
}

}  // namespace

void add_branch_routes(Router& router) {
  router.get("/api/pos/branches", pos_branches, {.rights = lock_screen()});
  router.get("/api/branches", organisation_branches, {.rights = lock_screen()});
}

}  // namespace verbix::backend
