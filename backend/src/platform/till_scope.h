// Where a request works: the till's branch and register from its session, or a
// branch or register the request names, provided it is of the till's organisation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/call.h"

namespace verbix::backend {

// The session's branch; 409 "POS_REGISTER_REQUIRED" for a till that has not chosen one.
Checked<std::int64_t> session_branch(const Call& call);
// The session's register, likewise.
Checked<std::int64_t> session_register(const Call& call);
// The branch `key` of `fields` names (404 when it is not the organisation's), else the session's.
Checked<std::int64_t> requested_branch(const Call& call, const Fields& fields,
                                       std::string_view key);
// The register `key` of `fields` names (404 when it is not the organisation's), else the session's.
Checked<std::int64_t> requested_register(const Call& call, const Fields& fields,
                                         std::string_view key);

}  // namespace verbix::backend
