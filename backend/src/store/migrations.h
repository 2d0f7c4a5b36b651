// Numbered schema changes, applied once each at start-up. A migration's SQL and
// its row in schema_migrations commit together, so a failed step leaves the
// database as it was.
#pragma once

#include <span>
#include <string_view>

#include "store/database.h"

namespace verbix::backend::store {

struct Migration {
  int version;  // increasing, never reused
  std::string_view name;
  std::string_view sql;
};

// The shop schema, oldest first. Append new steps; never edit a released one.
std::span<const Migration> shop_migrations();

// Applies the steps of `list` newer than the database. Returns how many ran.
// A database that already has a step this program does not know is refused.
Result<int> migrate(Database& db, std::span<const Migration> list);

}  // namespace verbix::backend::store
