// Reachability probes: the till's heartbeat and the sign-in screen's status.
// They run on the network thread and touch nothing else, so they answer at
// once however busy the store is.
#include "routes/routes.h"

namespace verbix::backend {
namespace {

Outcome healthy(Call&) {
  return Reply(json{{"ok", true}});
}

}  // namespace

void add_health_routes(Router& router) {
  const Rules probe{.auth = Auth::kNone, .work = Work::kInline};
  router.get("/api/health", healthy, probe);
  router.get("/api/health/live", healthy, probe);
}

}  // namespace verbix::backend
