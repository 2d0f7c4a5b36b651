// Each till announces the goods of its open receipt, so other tills see them as
// taken. The till sends its whole receipt each time (and again every 30 s), so a
// reservation is replaced, never added to, and one not refreshed lapses.
#include "api/amounts.h"
#include "api/routes.h"
#include "api/till_scope.h"
#include "common/try.h"
#include "store/stock_repository.h"

namespace verbix::backend {
namespace {

Outcome reserve_cart(Call& call) {
  VERBIX_TRY(auto branch_id, session_branch(call));
  VERBIX_TRY(auto register_id, session_register(call));
  VERBIX_TRY(auto source, call.body.text("sourceClientId"));
  VERBIX_TRY(auto number, call.body.optional<std::string>("number"));
  VERBIX_TRY(auto items, call.body.records("items"));
  std::vector<store::ReservedQty> lines;
  for (const Fields& item : items) {
    VERBIX_TRY(auto type, item.value_or<std::string>("type", "product"));
    if (type == "service" || type == "bouquet") continue;
    VERBIX_TRY(auto product, item.id("productId"));
    VERBIX_TRY(auto qty, read_qty(item, "qty"));
    lines.push_back({product, qty});
  }
  bool changed = store::replace_cart_reservation(call.db(), call.till().organisation_id, branch_id,
                                                 register_id, source, number, lines, call.now);
  // Only a change moves other tills' figures; the periodic refresh stays quiet.
  if (changed) {
    call.emit({.name = "stock:changed",
               .module = "warehouse",
               .branch_id = branch_id,
               .register_id = register_id,
               .entity_type = "cart-reservation",
               .entity_id = std::to_string(register_id),
               .payload = {{"reason", "reservation"}}});
  }
  json held = json::array();
  for (const auto& line : lines) {
    held.push_back({{"productId", line.product_id}, {"qty", qty_json(line.qty)}});
  }
  return Reply(json{{"ok", true},
                    {"reservation",
                     {{"registerId", register_id},
                      {"sourceClientId", source},
                      {"items", std::move(held)},
                      {"expiresAt", iso8601(call.now + store::kCartReservationLifetime)}}}});
}

}  // namespace

void add_cart_reservation_routes(Router& router) {
  router.post("/api/pos/cart-reservations", reserve_cart, {.rights = needs(kSelling)});
}

}  // namespace verbix::backend
