// What a sale changes beyond its own record, decided from the sale and the
// state before it: the goods that leave the sales warehouse, what the sale's
// shift gains, and what moves on the customer — or why the customer cannot
// carry the payment. Pure, so the cases in rules/cases/sale_effects.json hold
// it to the same answers as the till's offline copy; sales.cpp reads the state
// and applies what this returns.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/fields.h"
#include "rules/sale_request.h"
#include "store/catalog_repository.h"
#include "store/shift_repository.h"

namespace verbix::backend {

// The customer's balances as the sale finds them.
struct CustomerBalances {
  std::int64_t bonuses = 0;     // the customer's own
  std::int64_t card_bonus = 0;  // the loyalty card's; 0 without a card
  bool has_card = false;
};

// Added to the customer (and the card); `debt_charge` above 0 is a debt entry.
struct CustomerChange {
  std::int64_t card_bonus = 0;
  std::int64_t bonuses = 0;
  std::int64_t debt_charge = 0;
  std::int64_t spent = 0;  // the purchase's total, counted as one more purchase
};

struct SaleEffects {
  std::map<std::int64_t, std::int64_t> stock_out;  // product → thousandths leaving the shelf
  store::ShiftTotals shift;                        // added to the sale's shift
  std::int64_t goods_total = 0;                    // the total without delivery
  std::int64_t bonus_accrued = 0;
  std::optional<CustomerChange> customer;  // when the sale has a customer
};

// `products` are the catalog records of the sale's products (see goods_of);
// `customer` is the sale's customer, none when the sale names none. Bonus is
// spent from the card first; the accrual goes to the card when there is one.
Checked<SaleEffects> sale_effects(const SaleRequest& sale,
                                  const std::map<std::int64_t, store::Product>& products,
                                  const std::optional<CustomerBalances>& customer);

}  // namespace verbix::backend
