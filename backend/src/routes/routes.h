// The API route table, one adder per endpoint family (one file each in api/).
#pragma once

#include "platform/router.h"
#include "rules/print_queue.h"

namespace verbix::backend {

// Putting goods on a receipt and selling them: the sales screen, the showcase of ready
// bouquets and the Telegram requests all sell.
inline const std::vector<std::string> kSelling = {"canSell", "canSellReadyBouquets",
                                                  "canSellTelegramRequest"};

void add_health_routes(Router& router);
void add_update_routes(Router& router);
void add_sync_routes(Router& router);
void add_command_routes(Router& router);
void add_auth_routes(Router& router);
void add_account_routes(Router& router);
void add_system_behavior_routes(Router& router);
void add_branch_routes(Router& router);
void add_register_routes(Router& router);
void add_admin_approval_routes(Router& router);
void add_catalog_routes(Router& router);
void add_cart_reservation_routes(Router& router);
void add_price_list_routes(Router& router);
void add_loyalty_routes(Router& router);
void add_customer_routes(Router& router);
void add_currency_routes(Router& router);
void add_payment_method_routes(Router& router);
void add_held_receipt_routes(Router& router);
void add_shift_routes(Router& router);
// A remote "close_shift" command: the register's open shift closes without a count.
std::expected<void, ApiError> close_register_shift(Call& call, std::int64_t register_id);
void add_finance_routes(Router& router);
void add_sale_routes(Router& router);
// A stored sale as POST /api/sales answered it; reprints print it.
std::optional<json> find_sale_answer(store::Db& db, std::int64_t organisation_id,
                                     std::int64_t sale_id);
void add_receipt_settings_routes(Router& router);
void add_print_target_routes(Router& router);
// `find_sale` reads the sale a reprint prints; without it every reprint is 404.
void add_print_job_routes(Router& router, FindSale find_sale = {});
void add_print_agent_routes(Router& router);
void add_control_event_routes(Router& router);

// Every family, in one table.
Router shop_routes();

}  // namespace verbix::backend
