// The organisation's currencies: which it sells in and the rates to sum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct CurrencyConfig {
  bool multi_currency_enabled = false;
  std::string sales_currency = "UZS";
  std::string incoming_currency = "UZS";
  double usd_rate = 12600;  // sum per dollar
  double rub_rate = 140;    // sum per rouble

  // Sum per unit of `code`: 1 for sum, 0 for a currency the shop does not take.
  double rate(std::string_view code) const;
};

// The stored configuration, or the defaults when the organisation has none.
CurrencyConfig currency_config(Db& db, std::int64_t organisation_id);
// Saving rates that differ from the stored ones also records them as in force from `now`.
void save_currency_config(Db& db, std::int64_t organisation_id, const CurrencyConfig& config,
                          TimePoint now = std::chrono::system_clock::now());

// Every rate of `code` in force at some moment from `since` until now, the
// current one first.
std::vector<double> rates_in_force(Db& db, std::int64_t organisation_id, std::string_view code,
                                   TimePoint since);

}  // namespace verbix::backend::store
