// The rights rule dispatch applies to every session route (Rules::rights):
// what the employee at the till may do, where, and whether the till is locked.
//
// - A locked till (nobody unlocked by PIN) keeps none of the rights of the
//   account that signed the device in: only routes serving the lock screen
//   answer it; every other one is 403 "POS_LOCKED".
// - A route asking for capabilities passes when the employee holds any one of
//   them (an owner holds all); otherwise 403 "POS_PERMISSION_DENIED" with the
//   first permission key behind the first capability as `permission`.
// - A route asking for a capability or naming a place also needs the employee
//   to be assigned to the till's branch and to the branch of every branch,
//   register, shift or balance the request names; otherwise 403
//   "POS_BRANCH_DENIED".
//   A named id that is not the organisation's is left to the handler (404).
#pragma once

#include <optional>

#include "platform/api_error.h"
#include "platform/call.h"
#include "platform/router.h"

namespace verbix::backend {

Checked<> check_rights(const Call& call, const Rules& rules);

}  // namespace verbix::backend
