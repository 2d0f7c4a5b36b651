#include "api/routes.h"

namespace verbix::backend {

Router shop_routes() {
  Router router;
  add_health_routes(router);
  add_update_routes(router);
  add_sync_routes(router);
  add_command_routes(router);
  add_receipt_settings_routes(router);
  add_print_target_routes(router);
  add_print_job_routes(router);
  add_print_agent_routes(router);
  return router;
}

}  // namespace verbix::backend
