// Numbered schema changes, applied once each at start-up. A migration's SQL and
// its row in schema_migrations commit together, so a failed step leaves the
// database as it was.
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
  std::string_view sql;
};

// The shop schema in the order it is applied. Each endpoint family owns a
// range of versions (see migrations.cpp), so families can grow side by side.
std::span<const Migration> shop_migrations();

// Applies the steps of `list` newer than the database, in version order.
// Returns how many ran. A database that already has a step this program does
// not know is refused.
std::expected<int, std::string> migrate(Db& db, std::span<const Migration> list);

}  // namespace verbix::backend::store
