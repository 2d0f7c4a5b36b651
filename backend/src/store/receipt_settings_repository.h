// Receipt settings per branch, and the organisation and branch facts a
// default record is made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct BranchFacts {
  std::int64_t id = 0;
  std::string name;
  std::string address;
  std::string organisation_name;
};

// A branch of this organisation, or nullopt for another organisation's or none.
std::optional<BranchFacts> find_branch_facts(Db& db, std::int64_t organisation_id,
                                             std::int64_t branch_id);
std::string organisation_name(Db& db, std::int64_t organisation_id);

struct StoredReceiptSettings {
  std::int64_t id = 0;
  std::int64_t branch_id = 0;
  json record;
  std::string updated_at;
};

std::optional<StoredReceiptSettings> find_receipt_settings(Db& db, std::int64_t organisation_id,
                                                           std::int64_t branch_id);
// Inserts or replaces the branch's record.
StoredReceiptSettings save_receipt_settings(Db& db, std::int64_t organisation_id,
                                            std::int64_t branch_id, const json& record,
                                            TimePoint now);

}  // namespace verbix::backend::store
