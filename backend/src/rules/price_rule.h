// A product's price under a client price list. The till applies the same rule
// offline, so both sides must agree to the sum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace verbix::backend {

struct ListPrice {
  std::int64_t price = 0;
  std::string source;  // "item": the list's own price; "discount": derived from the base
};

// An explicit price of the list wins. Otherwise the base is the cost for "cost"
// and "wholesale" lists and the retail price for any other, and the price is the
// base less the list's percentage, rounded to whole sum with halves up and never
// below 0; a base of 0 or less gives 0.
ListPrice list_price(std::string_view price_type, double discount_percent, std::int64_t retail,
                     std::int64_t cost, std::optional<std::int64_t> explicit_price);

}  // namespace verbix::backend
