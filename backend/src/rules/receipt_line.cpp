/*
 * Reads one receipt line from a request into a store::ReceiptLine, with the first field that fails
 * ending the read. The money is worked out in a fixed order: price and quantity give the gross,
 * the gross bounds the discount, and the total is what remains. The currency is settled before its
 * display figures are read, because their scale depends on it. Those figures, the gift discount
 * and the passed-through labels land in line.details, not in members of their own.
 */
#include "rules/receipt_line.h"

#include <algorithm>

#include "common/text.h"
#include "common/try.h"
#include "core/money.h"
#include "rules/amounts.h"

namespace verbix::backend {
namespace {

// References and labels the till sets on a line and reads back unchanged.
constexpr std::string_view kPassThrough[] = {"heldReceiptId",     "priceListId",
                                             "priceListName",     "promotionGiftQty",
                                             "serviceExecutorId", "serviceExecutorName",
                                             "sourceAssemblyId",  "employeeAssignments",
                                             "employeeRoles",     "sellerId",
                                             "sellerName",        "floristId",
                                             "floristName",       "packerId",
                                             "packerName",        "courierId",
                                             "courierName"};

}  // namespace

// Only ASCII letters are raised, by subtracting 32 ('u' 117 becomes 'U' 85), so the result does
// not depend on the locale.
std::optional<std::string> currency_code(std::string_view text) {
  std::string code;
  for (char c : trim(text)) code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (code == "UZS" || code == "USD" || code == "RUB") return code;
  return std::nullopt;
}

Checked<store::ReceiptLine> read_receipt_line(const Fields& f) {
  store::ReceiptLine line;
  VERBIX_TRY(line.type, f.value_or<std::string>("type", "product"));
  if (line.type != "product" && line.type != "bouquet" && line.type != "service") {
    return std::unexpected(f.invalid("type", "одним из: product, bouquet, service"));
  }
  VERBIX_TRY(line.product_id, f.optional_id("productId"));
  VERBIX_TRY(line.bouquet_id, f.optional_id("bouquetId"));
  VERBIX_TRY(line.order_id, f.optional_id("orderId"));
  VERBIX_TRY(line.name, f.text("name"));
  VERBIX_TRY(line.category, f.value_or<std::string>("category", ""));
  VERBIX_TRY(line.qty, read_qty(f, "qty"));
  VERBIX_TRY(line.price, f.money("price", 0));
  // A negative price would make the gross negative, and std::clamp below needs an upper bound that
  // is not under 0.
  if (line.price < 0) return std::unexpected(f.invalid("price", "суммой не меньше нуля"));
  VERBIX_TRY(line.base_price, f.optional_money("basePrice", 0));
  VERBIX_TRY(auto discount, f.optional_money("discount", 0));
  std::int64_t gross = line_gross(line.price, line.qty);
  // With a gross of 10000, a discount of 12000 becomes 10000 and the total 0; a discount of -500
  // or an absent one becomes 0.
  line.discount = std::clamp<std::int64_t>(discount.value_or(0), 0, gross);
  line.total = gross - line.discount;

  VERBIX_TRY(auto currency_text, f.value_or<std::string>("currency", "UZS"));
  // An unknown code falls back to UZS without refusing the line, so details hold one of the three
  // codes currency_code knows.
  std::string currency = currency_code(currency_text).value_or("UZS");
  line.details["currency"] = currency;
  VERBIX_TRY(auto rate, f.optional<double>("exchangeRate"));
  // An absent, zero, negative or NaN rate is stored as 1.0, so the stored rate is above 0.
  line.details["exchangeRate"] = rate && *rate > 0 ? *rate : 1.0;
  for (std::string_view key : kCurrencyFigures) {
    VERBIX_TRY(auto figure, f.optional_money(key, currency_scale(currency)));
    if (figure) line.details[std::string(key)] = *figure;
  }
  VERBIX_TRY(auto gift_discount, f.optional_money("promotionGiftDiscount", 0));
  if (gift_discount) line.details["promotionGiftDiscount"] = *gift_discount;
  // The value is copied whatever its JSON type; a key that was not sent leaves no entry.
  for (std::string_view key : kPassThrough) {
    if (f.has(key)) line.details[std::string(key)] = f.value()[std::string(key)];
  }
  // The till's own line id, so it can match the stored line with its cart line.
  if (f.has("id") && f.value()["id"].is_string()) line.details["clientLineId"] = f.value()["id"];
  return line;
}

}  // namespace verbix::backend
