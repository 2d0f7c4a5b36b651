// A sale as the till sends it, read and checked field by field, and the rule
// for telling a repeat of a sale from a different sale under the same key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "rules/loyalty_allowance.h"
#include "store/currency_repository.h"
#include "store/receipt_lines.h"
#include "store/sale_repository.h"

namespace verbix::backend {

struct SaleRequest {
  std::vector<store::ReceiptLine> lines;  // in request order
  std::vector<store::SalePayment> payments;
  std::optional<std::int64_t> customer_id;
  std::int64_t total = 0;  // receipt total, delivery included
  std::int64_t delivery_amount = 0;
  std::int64_t discount = 0;  // receipt discount
  std::int64_t bonus_accrual = 0;
  std::string currency = "UZS";
  std::string sales_channel_id = "store";
  std::string sales_channel_name = "Магазин";
  std::string payment_method;
  std::optional<std::int64_t> cashier_id;
  json employee_assignments = json::object();
  bool quick_workflow = false;
  // The server id of the shift the till sold in; a local id of a shift opened
  // offline and never mapped reads as none.
  std::optional<std::int64_t> shift_id;
  bool print_requested = false;
  std::int64_t print_target_device_id = 0;  // the till whose agent prints it
};

// Foreign-currency payments without a rate take the configured one; a payment
// without a base amount is converted at its rate.
Checked<SaleRequest> read_sale_request(const Fields& body, const store::CurrencyConfig& rates);

bool is_bonus(const store::SalePayment& payment);
bool is_debt(const store::SalePayment& payment);

// Whether two sale bodies describe the same sale: the same total, the same
// lines in the same order (kind, product, quantity, price, discount) and the
// same payments (method, currency, amount, base amount). Ids the offline queue
// rewrites (shift, customer) and display fields do not count.
bool same_sale(const json& first, const json& repeat);

// Whether a sale body does what an approval key of the sales route protects,
// judged from the body alone (the route itself judges a changed price by the
// shop's own prices, rules/sale_prices.h):
// selling and taking payment always; a discount, a price changed by hand (not
// by a price list), a customer, a ready bouquet or a printed receipt only when
// the sale has one. So a cashier whose discounts need an administrator sells
// without one while giving none, or none beyond what loyalty gives by itself.
bool sale_needs(std::string_view permission, const json& body,
                const LoyaltyAllowance& loyalty = {});

}  // namespace verbix::backend
