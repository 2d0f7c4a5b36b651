// Moving a shop between engines: every table of one store copied into an empty
// store of the other kind (SQLite to PostgreSQL and back), ids kept, so the
// tills' sessions, queued keys and sync cursors still hold after the switch.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "store/location.h"

namespace verbix::backend::store {

struct CopiedTable {
  std::string name;
  std::int64_t rows = 0;
  // The sum of every integer column (money, quantities, ids), on both sides.
  std::vector<std::pair<std::string, std::int64_t>> sums;
};

struct CopyReport {
  std::vector<CopiedTable> tables;
};

// Migrates both stores to this program's schema, refuses a target that holds
// any shop data, copies in one transaction on the target and then compares
// each table's row count and integer sums on both sides; any difference fails
// the copy. `progress` hears each table as it is done.
std::expected<CopyReport, std::string> copy_store(
    const Location& from, const Location& to,
    const std::function<void(const CopiedTable&)>& progress = {});

}  // namespace verbix::backend::store
