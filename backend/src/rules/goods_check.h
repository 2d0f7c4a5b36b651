// The goods of a receipt that take stock, and whether the branch has them for
// this till: shared by sales (which take the goods) and held receipts (which
// reserve them).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/call.h"
#include "store/catalog_repository.h"
#include "store/receipt_lines.h"

namespace verbix::backend {

struct Goods {
  std::map<std::int64_t, std::int64_t> qty;  // product → thousandths
  std::map<std::int64_t, store::Product> products;
};

// Stocked goods of the lines, summed per product: bouquets and services take
// none, nor does a line whose product `products` lacks.
std::map<std::int64_t, std::int64_t> stock_taken(
    const std::vector<store::ReceiptLine>& lines,
    const std::map<std::int64_t, store::Product>& products);

// The stock the lines take (above), with their products. A line naming a
// product the catalog lacks is refused.
Checked<Goods> goods_of(Call& call, const std::vector<store::ReceiptLine>& lines);

// Unless the branch sells below zero, every product must be there, not counting
// what other tills and held receipts hold; what this till holds is its own.
Checked<> check_available(Call& call, const Goods& goods, std::int64_t branch_id,
                          std::optional<std::int64_t> register_id);

}  // namespace verbix::backend
