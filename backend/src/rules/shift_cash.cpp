/*
 * Adds up signed drawer movements per currency, then sets a count against that sum.
 */
#include "rules/shift_cash.h"

#include "core/money.h"

namespace verbix::backend {
namespace {

bool moves_drawer(const CashMovement& movement) {
  const bool payment =
      movement.kind == CashMovementKind::sale || movement.kind == CashMovementKind::refund;
  return !payment || movement.method == "cash";
}

std::int64_t sign(CashMovementKind kind) {
  return kind == CashMovementKind::refund || kind == CashMovementKind::cash_out ? -1 : 1;
}

}  // namespace

CashByCurrency expected_shift_cash(const std::vector<CashMovement>& movements) {
  CashByCurrency expected{{std::string(kBaseCurrency), 0}};
  for (const CashMovement& movement : movements) {
    // Taken before the test, so a card sale in USD still leaves a USD entry of 0.
    std::int64_t& amount = expected[movement.currency];
    if (moves_drawer(movement)) amount += sign(movement.kind) * movement.amount;
  }
  return expected;
}

CashByCurrency cash_difference(const CashByCurrency& expected, const CashByCurrency& counted) {
  CashByCurrency difference;
  // Expected 500 and counted 450 give -500 + 450 = -50; a currency that was only counted starts
  // from 0.
  for (const auto& [currency, amount] : expected) difference[currency] = -amount;
  for (const auto& [currency, amount] : counted) difference[currency] += amount;
  return difference;
}

}  // namespace verbix::backend
