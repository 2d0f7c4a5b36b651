/*
 * Loads and saves the moment at which each budget key is fully forgiven. Both directions draw the
 * line at the same place: a row counts only while forgiven_at is later than `now`, so a budget
 * forgiven at exactly `now` is neither loaded nor kept.
 */
#include "store/failure_budgets.h"

namespace verbix::backend::store {

std::vector<BudgetLevel> load_failure_budgets(Db& db, TimePoint now) {
  std::vector<BudgetLevel> out;
  auto query = db.query("SELECT key, forgiven_at FROM failure_budgets WHERE forgiven_at > ?1");
  query.bind_all(iso8601(now));
  while (query.next()) {
    auto row = query.row();
    if (auto at = parse_iso8601(row.get<std::string>("forgiven_at"))) {
      out.push_back({row.get<std::string>("key"), *at});
    }
  }
  return out;
}

void save_failure_budgets(Db& db, std::span<const BudgetLevel> levels, TimePoint now) {
  for (const BudgetLevel& level : levels) {
    if (level.forgiven_at <= now) {
      db.query("DELETE FROM failure_budgets WHERE key = ?1").bind_all(level.key).run();
    } else {
      // The upsert replaces the stored time rather than extending it, so saving the same levels
      // twice leaves the same rows.
      db.query(
            "INSERT INTO failure_budgets (key, forgiven_at) VALUES (?1, ?2)"
            " ON CONFLICT (key) DO UPDATE SET forgiven_at = excluded.forgiven_at")
          .bind_all(level.key, iso8601(level.forgiven_at))
          .run();
    }
  }
  // Long-forgiven rows of keys nobody tried since.
  db.query("DELETE FROM failure_budgets WHERE forgiven_at <= ?1").bind_all(iso8601(now)).run();
}

}  // namespace verbix::backend::store
