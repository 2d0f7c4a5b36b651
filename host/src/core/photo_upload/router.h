// What the photo server answers to one complete request.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/photo_upload/request_reader.h"
#include "core/photo_upload/response.h"
#include "core/photo_upload/session_store.h"

namespace verbix::photo_upload {

inline constexpr std::string_view kUploadPrefix = "/upload/";

// The images a POST body offers, in order, at most three; or the 400 answer
// for a body that is not an upload or offers no image.
std::variant<std::vector<std::string>, Response> images_from_body(std::string_view body);

Response respond(const Request& request, SessionStore& sessions);

}  // namespace verbix::photo_upload
