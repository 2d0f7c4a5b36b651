// An id in the request's path ("/api/pos/registers/{registerId}/claim").
#pragma once

#include <string>

#include "platform/call.h"
#include "platform/fields.h"

namespace verbix::backend {

// The `{name}` segment as an id above 0 (all digits); nullopt otherwise.
std::optional<std::int64_t> path_id(const Call& call, const std::string& name);

// The same, or 404 with `what_is_missing`, since a path that names no record
// names nothing that exists.
Checked<std::int64_t> path_id(const Call& call, const std::string& name,
                              std::string what_is_missing);

}  // namespace verbix::backend
