// Every row of rules/cases/shift_cash.json through the backend's drawer rule:
// the till shows the same expected cash and difference on the same rows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/money.h"
#include "rules/shift_cash.h"
#include "rules_cases.h"

namespace verbix::backend {
namespace {

const std::map<std::string, CashMovementKind> kKinds = {{"opening", CashMovementKind::opening},
                                                        {"sale", CashMovementKind::sale},
                                                        {"refund", CashMovementKind::refund},
                                                        {"cash_in", CashMovementKind::cash_in},
                                                        {"cash_out", CashMovementKind::cash_out}};

std::int64_t minor_of(const std::string& currency, const json& amount) {
  const auto minor = to_minor(amount, currency_scale(currency));
  EXPECT_TRUE(minor.has_value()) << amount.dump() << " is no amount in " << currency;
  return minor.value_or(0);
}

// A table's {"USD": 12.5} in smallest units.
CashByCurrency amounts_of(const json& wire) {
  CashByCurrency amounts;
  for (const auto& [currency, amount] : wire.items())
    amounts[currency] = minor_of(currency, amount);
  return amounts;
}

std::vector<CashMovement> movements_of(const json& wire) {
  std::vector<CashMovement> movements;
  for (const json& entry : wire) {
    const std::string currency = entry["currency"].get<std::string>();
    movements.push_back({.kind = kKinds.at(entry["kind"].get<std::string>()),
                         .method = entry.value("method", std::string()),
                         .currency = currency,
                         .amount = minor_of(currency, entry["amount"])});
  }
  return movements;
}

TEST(ShiftCashCases, EveryRowOfTheSharedTable) {
  for (const json& row : rules_table_rows("shift_cash")) {
    SCOPED_TRACE(row["case"].get<std::string>());
    const CashByCurrency expected = expected_shift_cash(movements_of(row["movements"]));
    EXPECT_EQ(expected, amounts_of(row["expected"]));
    EXPECT_EQ(cash_difference(expected, amounts_of(row["counted"])), amounts_of(row["difference"]));
  }
}

}  // namespace
}  // namespace verbix::backend
