#include "store/migrations.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "store/schema.h"

namespace verbix::backend::store {
namespace schema {

std::span<const Family> families() {
  static const Family all[] = {
      {"platform", 1, 99, platform()},    {"organisation", 100, 199, organisation()},
      {"sync", 200, 299, sync()},         {"selling", 300, 399, selling()},
      {"printing", 400, 499, printing()}, {"reports", 500, 599, reports()},
  };
  return all;
}

}  // namespace schema

namespace {

std::vector<Migration> in_version_order(std::span<const Migration> list) {
  std::vector<Migration> sorted(list.begin(), list.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  return sorted;
}

std::vector<Migration> collect() {
  std::vector<Migration> all;
  for (const schema::Family& family : schema::families()) {
    all.insert(all.end(), family.steps.begin(), family.steps.end());
  }
  return in_version_order(all);
}

std::set<int> recorded_versions(Db& db) {
  std::set<int> versions;
  auto query = db.query("SELECT version FROM schema_migrations");
  while (query.next()) versions.insert(query.row().get<int>("version"));
  return versions;
}

std::string version_list(const std::vector<int>& versions) {
  std::string out;
  for (int version : versions) out += (out.empty() ? "" : ", ") + std::to_string(version);
  return out;
}

// False when another process applied the step first: each step's transaction
// holds the writer's lock, so processes starting together apply it once.
bool apply(Db& db, const Migration& step) {
  Transaction transaction(db);
  if (db.query("SELECT version FROM schema_migrations WHERE version = ?1")
          .bind_all(step.version)
          .next()) {
    return false;
  }
  const bool own_text = db.engine() == Engine::kPostgres && !step.postgres_sql.empty();
  db.exec(db.dialect().schema(own_text ? step.postgres_sql : step.sql));
  db.query("INSERT INTO schema_migrations (version, name) VALUES (?1, ?2)")
      .bind_all(step.version, step.name)
      .run();
  transaction.commit();
  return true;
}

}  // namespace

std::span<const Migration> shop_migrations() {
  static const std::vector<Migration> all = collect();
  return all;
}

std::expected<int, std::string> migrate(Db& db, std::span<const Migration> list) {
  try {
    {
      Transaction creating(db);
      db.exec(db.dialect().schema(
          "CREATE TABLE IF NOT EXISTS schema_migrations ("
          " version INTEGER PRIMARY KEY,"
          " name TEXT NOT NULL,"
          " applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')))"));
      creating.commit();
    }
    const std::set<int> recorded = recorded_versions(db);
    std::set<int> known;
    for (const Migration& step : list) known.insert(step.version);
    std::vector<int> unknown;
    std::ranges::set_difference(recorded, known, std::back_inserter(unknown));
    if (!unknown.empty()) {
      return std::unexpected("database has schema steps this program does not know (" +
                             version_list(unknown) + "); it was upgraded by a newer program");
    }
    int applied = 0;
    for (const Migration& step : in_version_order(list)) {
      if (recorded.contains(step.version)) continue;
      try {
        if (!apply(db, step)) continue;
      } catch (const StoreError& e) {
        return std::unexpected("migration " + std::to_string(step.version) + " (" +
                               std::string(step.name) + "): " + e.what());
      }
      ++applied;
    }
    return applied;
  } catch (const StoreError& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace verbix::backend::store
