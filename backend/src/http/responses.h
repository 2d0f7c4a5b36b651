// Building JSON answers. Every error body is {"error": <Russian text>, "code": <MACHINE_CODE>}.
#pragma once

#include <string>

#include "http/message.h"

namespace verbix::backend {

inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

Response json_response(const json& value, int status = 200);
Response json_error(int status, std::string message, std::string code);
Response no_content();

// The shared errors of the transport layer.
Response not_found();
Response method_not_allowed(const std::string& allow);
Response bad_json();
Response internal_error();

}  // namespace verbix::backend
