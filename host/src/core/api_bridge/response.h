// The result the page receives for any HTTP response, whatever its status.
#pragma once

#include <string_view>

#include "common/args.h"
#include "core/api_bridge/http_transport.h"

namespace verbix::api_bridge {

// The standard reason phrase of a status, or "" for a code without one.
std::string_view status_text(long status);

// {ok, status, statusText, body, headers}: the body decoded by the charset of
// its content-type, the headers lower-cased.
json api_result(const RawResponse& response);

}  // namespace verbix::api_bridge
