#include "rules/price_rule.h"

#include <algorithm>
#include <cmath>

namespace verbix::backend {

ListPrice list_price(std::string_view price_type, double discount_percent, std::int64_t retail,
                     std::int64_t cost, std::optional<std::int64_t> explicit_price) {
  if (explicit_price) return {*explicit_price, "item"};
  std::int64_t base = price_type == "cost" || price_type == "wholesale" ? cost : retail;
  if (base <= 0 || !std::isfinite(discount_percent) || discount_percent >= 100) {
    return {0, "discount"};
  }
  // A surcharge list (a negative percentage) is bounded so the product stays in range.
  discount_percent = std::max(discount_percent, -1000.0);
  // Percentages come with at most two decimals; in hundredths of a percent the
  // product is exact, so 12.5 % of 25 rounds the same way on every machine.
  auto hundredths = static_cast<std::int64_t>(std::llround(discount_percent * 100));
  std::int64_t scaled = base * (10000 - hundredths);  // the price × 10 000
  if (scaled <= 0) return {0, "discount"};
  return {(scaled + 5000) / 10000, "discount"};
}

}  // namespace verbix::backend
