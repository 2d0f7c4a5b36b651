// The organisation's currencies: which it sells in and the rates to sum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
void save_currency_config(Db& db, std::int64_t organisation_id, const CurrencyConfig& config);

}  // namespace verbix::backend::store
