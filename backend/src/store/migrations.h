// Numbered schema changes, applied once each at start-up. A migration's SQL and
// its row in schema_migrations commit together, so a failed step leaves the
// database as it was.
//
// Families number their steps in their own ranges and grow side by side, so a
// step with a lower number can be released after a higher one (a selling step
// after the printing ones). A database therefore holds a set of steps, not a
// level: every step it lacks is applied, whatever its number.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "store/db.h"

namespace verbix::backend::store {

struct Migration {
  int version;  // increasing, never reused
  std::string_view name;
  std::string_view sql;  // in SQLite's types; the dialect translates them for PostgreSQL
  // The step as PostgreSQL runs it where a construct has no mechanical
  // translation (a trigger); types are still translated. Empty: `sql` serves.
  std::string_view postgres_sql = {};
};

// The shop schema, every family's steps in version order. Each family owns a
// range of versions (see schema.h).
std::span<const Migration> shop_migrations();

// Applies every step of `list` the database has not recorded, in version order
// (`list` may come in any order). Returns how many ran. A database that has
// recorded a step this program does not know was written by a newer program
// and is refused before anything runs.
std::expected<int, std::string> migrate(Db& db, std::span<const Migration> list);

}  // namespace verbix::backend::store
