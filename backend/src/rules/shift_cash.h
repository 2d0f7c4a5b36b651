// The drawer at the end of a shift, per currency: expected cash is the opening
// count plus cash sales, less cash refunds, plus cash put in, less cash taken
// out; the count's difference to it is a surplus when positive, a shortage when
// negative. The till keeps the same rule (ui/src/domain/shift/shiftCash.ts);
// rules/cases/shift_cash.json holds the cases both sides run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace verbix::backend {

enum class CashMovementKind { opening, sale, refund, cash_in, cash_out };

struct CashMovement {
  CashMovementKind kind = CashMovementKind::opening;
  // How a sale or a refund was paid ("cash", "card", "bonus", …); only cash
  // moves the drawer. Openings and cash operations are drawer money anyway.
  std::string method;
  std::string currency = "UZS";
  std::int64_t amount = 0;  // in the currency's smallest unit, never negative
};

// Currency code → amount in its smallest unit.
using CashByCurrency = std::map<std::string, std::int64_t>;

// Every currency a movement names has an entry, the base currency always.
CashByCurrency expected_shift_cash(const std::vector<CashMovement>& movements);

// The count less the expectation over the currencies of both; a currency not
// counted counts as zero.
CashByCurrency cash_difference(const CashByCurrency& expected, const CashByCurrency& counted);

}  // namespace verbix::backend
