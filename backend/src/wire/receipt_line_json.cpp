/*
 * Builds the wire object from the line's own columns first and fills in the rest from its details,
 * with the money figures among those scaled by the line's currency.
 */
#include "wire/receipt_line_json.h"

#include "core/money.h"
#include "rules/amounts.h"
#include "rules/receipt_line.h"

namespace verbix::backend {

json receipt_line_json(const store::ReceiptLine& line) {
  json out = json::object();
  out["id"] = line.id;
  out["type"] = line.type;
  out["name"] = line.name;
  out["qty"] = qty_json(line.qty);
  out["price"] = line.price;
  if (line.base_price) out["basePrice"] = *line.base_price;
  out["discount"] = line.discount;
  out["total"] = line.total;
  // Read before the figures below because it picks their scale; a line without the key counts as
  // UZS.
  std::string currency = line.details.value("currency", "UZS");
  out["currency"] = currency;
  out["exchangeRate"] = line.details.value("exchangeRate", 1.0);
  for (std::string_view key : kCurrencyFigures) {
    if (line.details.contains(key)) {
      out[std::string(key)] = minor_to_json(line.details[std::string(key)].get<std::int64_t>(),
                                            currency_scale(currency));
    }
  }
  out["productId"] = or_null(line.product_id);
  out["bouquetId"] = or_null(line.bouquet_id);
  out["orderId"] = or_null(line.order_id);
  out["category"] = line.category;
  // Runs last so that a detail never replaces a field set above: a "total" in the details is
  // skipped, while "basePrice" gets through if the column was empty.
  for (const auto& [key, value] : line.details.items()) {
    if (!out.contains(key)) out[key] = value;
  }
  return out;
}

}  // namespace verbix::backend
