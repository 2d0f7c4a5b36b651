// Whether a branch or a register named in a request belongs to the till's
// organisation: ids from the wire are never trusted across organisations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"

namespace verbix::backend::store {

bool branch_in_organisation(Db& db, std::int64_t branch_id, std::int64_t organisation_id);
// The register's branch when the register belongs to the organisation.
std::optional<std::int64_t> register_branch(Db& db, std::int64_t register_id,
                                            std::int64_t organisation_id);
std::optional<std::string> register_name(Db& db, std::int64_t register_id);

}  // namespace verbix::backend::store
