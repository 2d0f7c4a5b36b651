/*
 * Holds one currency configuration per organisation and a growing history of its dollar and rouble
 * rates. Saving compares the new rates with the stored ones, adds a history row when needed, then
 * inserts or replaces the configuration. rates_in_force combines both tables to list the rates
 * that applied over a period.
 */
#include "store/currency_repository.h"

#include <algorithm>

namespace verbix::backend::store {

// Codes are matched exactly, so "usd" gives 0 just like an unknown currency.
double CurrencyConfig::rate(std::string_view code) const {
  if (code == "UZS") return 1;
  if (code == "USD") return usd_rate;
  if (code == "RUB") return rub_rate;
  return 0;
}

CurrencyConfig currency_config(Db& db, std::int64_t organisation_id) {
  return db
      .query(
          "SELECT multi_currency_enabled, sales_currency, incoming_currency, usd_rate, rub_rate"
          " FROM currency_configs WHERE organisation_id = ?1")
      .bind_all(organisation_id)
      .first([](Row row) {
        CurrencyConfig c;
        c.multi_currency_enabled = row.get<bool>("multi_currency_enabled");
        c.sales_currency = row.get<std::string>("sales_currency");
        c.incoming_currency = row.get<std::string>("incoming_currency");
        // A rate of 0 or less is no rate: the default stands in.
        if (auto usd = row.get<double>("usd_rate"); usd > 0) c.usd_rate = usd;
        if (auto rub = row.get<double>("rub_rate"); rub > 0) c.rub_rate = rub;
        return c;
      })
      .value_or(CurrencyConfig{});
}

void save_currency_config(Db& db, std::int64_t organisation_id, const CurrencyConfig& config,
                          TimePoint now) {
  // Must be read before the configuration is written below, or the comparison would see the new
  // rates on both sides. With no stored row it holds the defaults.
  const CurrencyConfig before = currency_config(db, organisation_id);
  // An organisation without history gets a row even if nothing differs: a first save with the
  // default 12600 and 140 equals `before` and would otherwise leave no starting point.
  const bool first =
      !db.query("SELECT 1 AS n FROM currency_rate_history WHERE organisation_id = ?1")
           .bind_all(organisation_id)
           .first([](Row) { return true; });
  if (first || before.usd_rate != config.usd_rate || before.rub_rate != config.rub_rate) {
    // Each row carries both rates, so a change of the dollar rate alone repeats the rouble rate.
    db.query(
          "INSERT INTO currency_rate_history (organisation_id, usd_rate, rub_rate, valid_from)"
          " VALUES (?1, ?2, ?3, ?4)")
        .bind_all(organisation_id, config.usd_rate, config.rub_rate, iso8601(now))
        .run();
  }
  db.query(
        "INSERT INTO currency_configs (organisation_id, multi_currency_enabled, sales_currency,"
        " incoming_currency, usd_rate, rub_rate) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
        " ON CONFLICT (organisation_id) DO UPDATE SET"
        " multi_currency_enabled = excluded.multi_currency_enabled,"
        " sales_currency = excluded.sales_currency, incoming_currency = excluded.incoming_currency,"
        " usd_rate = excluded.usd_rate, rub_rate = excluded.rub_rate")
      .bind_all(organisation_id, config.multi_currency_enabled, config.sales_currency,
                config.incoming_currency, config.usd_rate, config.rub_rate)
      .run();
}

// The subquery picks the last change at or before `since`, and rows from that moment on are read.
// With changes on days 1, 10 and 20 and `since` on day 15, the rows of days 10 and 20 count and
// day 1 does not.
std::vector<double> rates_in_force(Db& db, std::int64_t organisation_id, std::string_view code,
                                   TimePoint since) {
  std::vector<double> rates;
  const double current = currency_config(db, organisation_id).rate(code);
  if (current > 0) rates.push_back(current);
  // Sum has no history and ends here with the single rate 1; an unknown code ends with an empty
  // list.
  if (code != "USD" && code != "RUB") return rates;
  // The rate in force at `since` and every later one.
  auto query = db.query(std::string("SELECT ") + (code == "USD" ? "usd_rate" : "rub_rate") +
                        " AS rate FROM currency_rate_history WHERE organisation_id = ?1"
                        " AND valid_from >= (SELECT COALESCE(MAX(valid_from), '') FROM"
                        " currency_rate_history WHERE organisation_id = ?1 AND valid_from <= ?2)")
                   .bind_all(organisation_id, iso8601(since));
  while (query.next()) {
    auto rate = query.row().get<double>("rate");
    // Drops unusable rates and repeats. With 12700 current and 12600 and 12700 in the history, the
    // result is 12700, 12600. The query sets no order, so only the first place is fixed.
    if (rate > 0 && std::find(rates.begin(), rates.end(), rate) == rates.end()) {
      rates.push_back(rate);
    }
  }
  return rates;
}

}  // namespace verbix::backend::store
