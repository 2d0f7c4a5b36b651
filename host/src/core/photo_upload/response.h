// Responses of the photo server: every one closes the connection and carries
// the same permissive CORS headers, since the page posts JSON to the till.
#pragma once

#include <string>
#include <string_view>

namespace verbix::photo_upload {

inline constexpr std::string_view kTextType = "text/plain; charset=utf-8";
inline constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
inline constexpr std::string_view kJsonType = "application/json; charset=utf-8";

struct Response {
  int status = 200;
  std::string content_type = std::string(kTextType);
  std::string body;
};

Response text_response(int status, std::string body);

// Status line, the fixed header lines, an empty line, then the body.
std::string serialize(const Response& response);

}  // namespace verbix::photo_upload
