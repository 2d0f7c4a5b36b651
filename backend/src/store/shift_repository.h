// Cash shifts of registers: opening and closing counts, and the running totals
// each sale adds to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

// Sums by payment type, goods total, refunds and counts of one shift.
struct ShiftTotals {
  std::int64_t cash = 0;
  std::int64_t card = 0;
  std::int64_t click = 0;
  std::int64_t payme = 0;
  std::int64_t transfer = 0;
  std::int64_t debt = 0;
  std::int64_t total = 0;
  std::int64_t refunds = 0;
  std::int64_t checks = 0;
  std::int64_t bouquets_built = 0;
  std::int64_t orders_created = 0;
};

struct Shift {
  std::int64_t id = 0;
  std::int64_t branch_id = 0;
  std::int64_t register_id = 0;
  std::optional<std::int64_t> user_id;
  std::int64_t number = 0;
  std::string status;  // "open" or "closed"
  std::string opened_at;
  std::optional<std::string> closed_at;
  std::int64_t opening_cash = 0;  // sum
  json opening_cash_by_currency;  // code → amount in the currency's smallest unit
  std::optional<std::int64_t> closing_cash;
  json closing_cash_by_currency;  // null while open (and when nobody counted)
  ShiftTotals totals;
};

std::optional<Shift> find_shift(Db& db, std::int64_t organisation_id, std::int64_t shift_id);
std::optional<Shift> open_shift_of(Db& db, std::int64_t register_id);
// The register's open shift, else its latest closed one.
std::optional<Shift> current_shift(Db& db, std::int64_t register_id);

struct ShiftOpening {
  std::int64_t organisation_id = 0;
  std::int64_t branch_id = 0;
  std::int64_t register_id = 0;
  std::optional<std::int64_t> user_id;
  std::int64_t opening_cash = 0;
  json opening_cash_by_currency = json::object();
};
// Opens a shift numbered after the register's last one. The register must have none open.
Shift open_shift(Db& db, const ShiftOpening& opening, TimePoint now);
void close_shift(Db& db, std::int64_t shift_id, std::optional<std::int64_t> closing_cash,
                 const json& closing_cash_by_currency, TimePoint now);

// Closes the register's open shift without a count, for a close ordered from
// outside the till (the "close_shift" command). Returns the closed shift, or
// nothing when none was open. The caller announces the change.
std::optional<Shift> close_open_shift(Db& db, std::int64_t register_id, TimePoint now);

// Adds a sale's (or another operation's) figures to the shift's totals.
void add_to_shift(Db& db, std::int64_t shift_id, const ShiftTotals& delta);

}  // namespace verbix::backend::store
