// The API route table, one adder per endpoint family (one file each in api/).
#pragma once

#include "http/router.h"

namespace verbix::backend {

void add_health_routes(Router& router);
void add_update_routes(Router& router);
void add_auth_routes(Router& router);
void add_account_routes(Router& router);
void add_system_behavior_routes(Router& router);
void add_branch_routes(Router& router);
void add_register_routes(Router& router);
void add_admin_approval_routes(Router& router);

// Every family, in one table.
Router shop_routes();

}  // namespace verbix::backend
