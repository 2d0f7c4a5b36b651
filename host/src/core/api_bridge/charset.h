// Response bodies as text: decoded from the charset the server names (UTF-8
// when it names none or one we do not know), bad bytes shown as U+FFFD so the
// page always gets valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace verbix::api_bridge {

// The charset parameter of a content-type value, lower case, unquoted; "" if none.
std::string charset_of(std::string_view content_type);

// `bytes` decoded to UTF-8. A byte-order mark at the start wins over `charset`.
std::string decode_body(std::string_view bytes, std::string_view charset);

// UTF-8 with every malformed sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view bytes);

}  // namespace verbix::api_bridge
