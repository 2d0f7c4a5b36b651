// The API route table, one adder per endpoint family (one file each in api/).
#pragma once

#include "http/router.h"

namespace verbix::backend {

void add_health_routes(Router& router);
void add_update_routes(Router& router);
void add_sync_routes(Router& router);
void add_command_routes(Router& router);

// Every family, in one table.
Router shop_routes();

}  // namespace verbix::backend
