// The lines of held receipts and of sales: one shape, two tables.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/db.h"

namespace verbix::backend::store {

struct ReceiptLine {
  std::int64_t id = 0;
  std::string type;  // "product", "bouquet" or "service"
  std::optional<std::int64_t> product_id;
  std::optional<std::int64_t> bouquet_id;
  std::optional<std::int64_t> order_id;
  std::string name;
  std::string category;
  std::int64_t qty = 0;    // thousandths
  std::int64_t price = 0;  // sum per unit
  std::optional<std::int64_t> base_price;
  std::int64_t discount = 0;  // applied, never above the gross
  std::int64_t total = 0;
  json details = json::object();  // display figures and references kept as the till sent them
};

enum class LineTable { kHeldReceipt, kSale };

// Inserts the lines in order, filling in their ids.
void insert_lines(Db& db, LineTable table, std::int64_t owner_id, std::vector<ReceiptLine>& lines);
// The lines of each owner, in their order.
std::map<std::int64_t, std::vector<ReceiptLine>> lines_of(Db& db, LineTable table,
                                                          const std::vector<std::int64_t>& owners);

}  // namespace verbix::backend::store
