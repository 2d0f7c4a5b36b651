// What the photo server answers to a request.
#pragma once

#include <optional>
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

// The answer that needs nothing but the method and target: everything except
// an upload to a live session, which is the one request whose body is read.
std::optional<Response> answer_head(std::string_view method, std::string_view target,
                                    SessionStore& sessions);

// The answer to a whole request.
Response respond(const Request& request, SessionStore& sessions);

}  // namespace verbix::photo_upload
