// How the organisation, its branches, registers, staff and a POS session look
// on the wire. Ids are numbers except `posSessionId`, which the till keeps as text.
#pragma once

#include <cstdint>
#include <optional>

#include "common/json.h"
#include "store/db.h"
#include "store/organisation_repository.h"
#include "store/staff_repository.h"

namespace verbix::backend {

json organisation_record(const store::OrganisationRow& organisation);
// The organisation's switches over their defaults: every field is always present.
json system_behavior_record(const store::OrganisationRow& organisation);
json branch_record(const store::BranchRow& branch);
// `available`: free for the asking device (given on the register lists only).
json register_record(const store::RegisterRow& register_row,
                     std::optional<bool> available = std::nullopt);
// The register's pictures only, for the PIN screen's refresh.
json register_branding_record(const store::RegisterRow& register_row);
json account_record(const store::StaffRow& staff);

// The session as it stands in the store now: organisation, branch, register,
// the employee working (or, while locked, the one who signed the device in),
// the behaviour switches and the device with its lock time.
json session_record(store::Db& db, std::int64_t session_id);

}  // namespace verbix::backend
