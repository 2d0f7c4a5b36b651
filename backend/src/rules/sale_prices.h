// The price the shop itself gives each line of a sale: the price list the line
// names (the receipt's or the customer's), else the product's retail price. A
// line sold at any other price had its price changed by hand, which needs the
// price right and, for some employees, an administrator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/db.h"

namespace verbix::backend {

struct ChangedPrice {
  std::size_t index = 0;  // the line's position in the sale
  std::string name;
  std::int64_t shop_price = 0;
  std::int64_t price = 0;
};

// The lines of a sale body whose price is not the shop's. A line the catalog
// does not price (a ready bouquet, a product it lacks) is never among them.
std::vector<ChangedPrice> changed_prices(store::Db& db, std::int64_t organisation_id,
                                         const json& sale);

}  // namespace verbix::backend
