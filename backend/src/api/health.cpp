// Reachability probes: the till's heartbeat and the sign-in screen's status.
#include "api/routes.h"
#include "api/services.h"
#include "http/responses.h"

namespace verbix::backend {
namespace {

Response health(const Request&, Services&) {
  return json_response({{"ok", true}});
}

}  // namespace

void add_health_routes(Router& router) {
  router.add("GET", "/api/health", health);
  router.add("GET", "/api/health/live", health);
}

}  // namespace verbix::backend
