#include "store/migrations.h"

#include <algorithm>
#include <string>

namespace verbix::backend::store {
namespace {

constexpr Migration kShop[] = {
    {1, "organisations, branches, registers, users", R"sql(
CREATE TABLE organisations (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE TABLE branches (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  name TEXT NOT NULL,
  address TEXT,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX branches_organisation ON branches(organisation_id);
CREATE TABLE registers (
  id INTEGER PRIMARY KEY,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX registers_branch ON registers(branch_id);
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  login TEXT NOT NULL,
  full_name TEXT NOT NULL,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  UNIQUE (organisation_id, login)
);
)sql"},
};

Result<> ensure_table(Database& db) {
  return db.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY,"
      " name TEXT NOT NULL,"
      " applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')))");
}

Result<> apply(Database& db, const Migration& step) {
  auto transaction = Transaction::begin(db);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto done = db.exec(step.sql); !done) return std::unexpected(done.error());
  auto record = db.prepare("INSERT INTO schema_migrations (version, name) VALUES (?1, ?2)");
  if (!record) return std::unexpected(record.error());
  record->bind(1, std::int64_t{step.version}).bind(2, step.name);
  if (auto done = record->run(); !done) return std::unexpected(done.error());
  return transaction->commit();
}

}  // namespace

std::span<const Migration> shop_migrations() {
  return kShop;
}

Result<int> migrate(Database& db, std::span<const Migration> list) {
  if (auto made = ensure_table(db); !made) return std::unexpected(made.error());
  auto current = db.query_int("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  if (!current) return std::unexpected(current.error());

  int latest = 0;
  for (const Migration& step : list) latest = std::max(latest, step.version);
  if (*current > latest) {
    return std::unexpected("database schema version " + std::to_string(*current) +
                           " is newer than this program knows (" + std::to_string(latest) + ")");
  }

  int applied = 0;
  for (const Migration& step : list) {
    if (step.version <= *current) continue;
    if (auto done = apply(db, step); !done) {
      return std::unexpected("migration " + std::to_string(step.version) + " (" +
                             std::string(step.name) + "): " + done.error());
    }
    ++applied;
  }
  return applied;
}

}  // namespace verbix::backend::store
