#include "store/migrations.h"

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <vector>

#include "store/schema.h"

namespace verbix::backend::store {
namespace {

std::vector<Migration> collect() {
  std::vector<Migration> all;
  for (auto family :
       {schema::platform(), schema::organisation(), schema::sync(), schema::printing()}) {
    all.insert(all.end(), family.begin(), family.end());
  }
  std::sort(all.begin(), all.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  return all;
}

void apply(Db& db, const Migration& step) {
  Transaction transaction(db);
  db.exec(step.sql);
  db.query("INSERT INTO schema_migrations (version, name) VALUES (?1, ?2)")
      .bind_all(step.version, step.name)
      .run();
  transaction.commit();
}

}  // namespace

std::span<const Migration> shop_migrations() {
  static const std::vector<Migration> all = collect();
  return all;
}

std::expected<int, std::string> migrate(Db& db, std::span<const Migration> list) {
  try {
    db.exec(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " version INTEGER PRIMARY KEY,"
        " name TEXT NOT NULL,"
        " applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')))");
    auto current = db.query("SELECT COALESCE(MAX(version), 0) AS v FROM schema_migrations")
                       .first([](Row row) { return row.get<int>("v"); })
                       .value_or(0);
    int latest = 0;
    for (const Migration& step : list) latest = std::max(latest, step.version);
    if (current > latest) {
      return std::unexpected("database schema version " + std::to_string(current) +
                             " is newer than this program knows (" + std::to_string(latest) + ")");
    }
    int applied = 0;
    for (const Migration& step : list) {
      if (step.version <= current) continue;
      try {
        apply(db, step);
      } catch (const SQLite::Exception& e) {
        return std::unexpected("migration " + std::to_string(step.version) + " (" +
                               std::string(step.name) + "): " + e.what());
      }
      ++applied;
    }
    return applied;
  } catch (const SQLite::Exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace verbix::backend::store
