/*
 * Adds up the bonus and debt payments, refuses the sale when the customer cannot carry them, and
 * only then builds the effects. What comes back are differences to add, so spent bonuses are
 * negative and charged debt is positive. The shift's buckets take payment amounts while its total
 * takes the goods without delivery, so the buckets need not add up to the total.
 */
#include "rules/sale_effects.h"

#include <algorithm>
#include <string>

#include "rules/goods_check.h"

namespace verbix::backend {
namespace {

// Bonus points are not money in any drawer or terminal; debt is its own bucket
// whatever method carried it; methods the shift does not count land nowhere.
void add_to_bucket(store::ShiftTotals& totals, const store::SalePayment& payment) {
  if (is_bonus(payment)) return;
  const std::string bucket = is_debt(payment) ? "debt" : payment.method;
  std::int64_t* target = bucket == "cash"       ? &totals.cash
                         : bucket == "card"     ? &totals.card
                         : bucket == "click"    ? &totals.click
                         : bucket == "payme"    ? &totals.payme
                         : bucket == "transfer" ? &totals.transfer
                         : bucket == "debt"     ? &totals.debt
                                                : nullptr;
  // The base amount is what counts, so payments in different currencies can share one bucket.
  if (target) *target += payment.amount_base;
}

}  // namespace

Checked<SaleEffects> sale_effects(const SaleRequest& sale,
                                  const std::map<std::int64_t, store::Product>& products,
                                  const std::optional<CustomerBalances>& customer) {
  std::int64_t bonus = 0;
  std::int64_t debt = 0;
  // Bonus is tested before debt, the same order as in add_to_bucket, so a payment counts under one
  // heading at most.
  for (const auto& p : sale.payments) {
    if (is_bonus(p))
      bonus += p.amount_base;
    else if (is_debt(p))
      debt += p.amount_base;
  }
  if (!customer) {
    if (debt > 0) {
      return std::unexpected(
          ApiError::unprocessable("CUSTOMER_REQUIRED", "Для продажи в долг нужен клиент"));
    }
    if (bonus > 0) {
      return std::unexpected(
          ApiError::unprocessable("CUSTOMER_REQUIRED", "Для оплаты бонусами нужен клиент"));
    }
  } else if (bonus > customer->card_bonus + customer->bonuses) {
    // The card and the customer's own balance are checked as one sum, because spending runs over
    // from one to the other: 300 and 400 together cover up to 700.
    return std::unexpected(
        ApiError::unprocessable("BONUS_INSUFFICIENT", "Недостаточно бонусов у клиента"));
  }

  SaleEffects effects;
  effects.stock_out = stock_taken(sale.lines, products);
  // A total of 150000 with 20000 of delivery leaves 130000 for goods; a delivery above the total
  // gives 0, not a negative figure.
  effects.goods_total = std::max<std::int64_t>(0, sale.total - sale.delivery_amount);
  for (const auto& p : sale.payments) add_to_bucket(effects.shift, p);
  effects.shift.total = effects.goods_total;
  effects.shift.checks = 1;
  if (customer) {
    effects.bonus_accrued = sale.bonus_accrual;
    // Spending 500 with 300 on the card takes 300 there and 200 from the customer's own balance,
    // which the check above has shown to be enough. An accrual of 50 then makes the card's change
    // -250.
    const std::int64_t from_card = std::min(bonus, customer->card_bonus);
    CustomerChange change{.card_bonus = -from_card,
                          .bonuses = -(bonus - from_card),
                          .debt_charge = debt,
                          .spent = sale.total};
    (customer->has_card ? change.card_bonus : change.bonuses) += effects.bonus_accrued;
    effects.customer = change;
  }
  return effects;
}

}  // namespace verbix::backend
