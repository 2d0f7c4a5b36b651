/*
 * Builds the API's router by passing one table through each endpoint family's adder and returning
 * it. A family is served only if its adder is called here, so a new one needs a line in this list.
 */
#include "routes/routes.h"

namespace verbix::backend {

Router shop_routes() {
  Router router;
  add_health_routes(router);
  add_update_routes(router);
  add_sync_routes(router);
  add_command_routes(router);
  add_auth_routes(router);
  add_account_routes(router);
  add_system_behavior_routes(router);
  add_branch_routes(router);
  add_register_routes(router);
  add_admin_approval_routes(router);
  add_catalog_routes(router);
  add_cart_reservation_routes(router);
  add_price_list_routes(router);
  add_loyalty_routes(router);
  add_customer_routes(router);
  add_currency_routes(router);
  add_payment_method_routes(router);
  add_held_receipt_routes(router);
  add_shift_routes(router);
  add_finance_routes(router);
  add_sale_routes(router);
  add_receipt_settings_routes(router);
  add_print_target_routes(router);
  // Reprints get their sale from the sales routes' own lookup, passed in as a function.
  add_print_job_routes(router, find_sale_answer);
  add_print_agent_routes(router);
  add_control_event_routes(router);
  return router;
}

}  // namespace verbix::backend
