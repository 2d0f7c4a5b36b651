// Each till announces the goods of its open receipt, so other tills see them as
// taken. The till sends its whole receipt each time (and again every 30 s), so a
// reservation is replaced, never added to, and one not refreshed lapses.
#include <algorithm>
#include <map>

#include "common/try.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "rules/amounts.h"
#include "rules/sale_figures.h"
#include "store/stock_repository.h"

namespace verbix::backend {
namespace {

Outcome reserve_cart(Call& call) {
  VERBIX_TRY(auto branch_id, session_branch(call));
  VERBIX_TRY(auto register_id, session_register(call));
  VERBIX_TRY(auto source, call.body.text("sourceClientId"));
  VERBIX_TRY(auto number, call.body.optional<std::string>("number"));
  VERBIX_TRY(auto items, call.body.records("items"));
  if (items.size() > kMaxSaleLines) {
    return std::unexpected(call.body.invalid(
        "items", "списком не длиннее " + std::to_string(kMaxSaleLines) + " позиций"));
  }
  std::map<std::int64_t, std::int64_t> wanted;  // product → thousandths
  for (const Fields& item : items) {
    VERBIX_TRY(auto type, item.value_or<std::string>("type", "product"));
    if (type == "service" || type == "bouquet") continue;
    VERBIX_TRY(auto product, item.id("productId"));
    VERBIX_TRY(auto qty, read_qty(item, "qty"));
    wanted[product] += qty;  // bounded lines of bounded quantities: no overflow
  }
  // A till holds at most what it could sell: a reservation beyond the stock
  // would only keep the product from every other till.
  std::vector<std::int64_t> ids;
  for (const auto& [product, qty] : wanted) ids.push_back(product);
  store::StockViewer viewer{branch_id, register_id, source, call.now};
  auto figures = store::stock_figures(call.db(), call.till().organisation_id, viewer, ids);
  std::vector<store::ReservedQty> lines;
  for (const auto& [product, qty] : wanted) {
    std::int64_t held = std::min(qty, figures[product].available_for_viewer(false));
    if (held > 0) lines.push_back({product, held});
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
