/*
 * Passes one router through the adders in turn and returns the filled table, so a family whose
 * adder is not called here has no routes in it.
 */
#include "api/routes.h"

namespace verbix::backend {

Router shop_routes() {
  Router router;
  add_health_routes(router);
  add_update_routes(router);
  add_auth_routes(router);
  add_account_routes(router);
  add_system_behavior_routes(router);
  add_branch_routes(router);
  add_register_routes(router);
  add_admin_approval_routes(router);
  add_sync_routes(router);
  add_command_routes(router);
  add_receipt_settings_routes(router);
  add_print_target_routes(router);
  add_print_job_routes(router);
  add_print_agent_routes(router);
  return router;
}

}  // namespace verbix::backend
