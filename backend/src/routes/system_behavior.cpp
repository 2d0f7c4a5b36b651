// The organisation-wide behaviour switches (also part of every session).
#include "routes/routes.h"
#include "store/organisation_repository.h"
#include "wire/records.h"

namespace verbix::backend {
namespace {

Outcome system_behavior(Call& call) {
  auto organisation = store::find_organisation(call.db(), call.till().organisation_id).value();
  return Reply(json{{"settings", system_behavior_record(organisation)}});
}

}  // namespace

void add_system_behavior_routes(Router& router) {
  router.get("/api/settings/system-behavior", system_behavior, {.rights = lock_screen()});
}

}  // namespace verbix::backend
