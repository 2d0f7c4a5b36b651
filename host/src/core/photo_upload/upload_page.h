// The page a phone gets from the till when it opens the QR code's address.
#pragma once

#include <string>
#include <string_view>

namespace verbix::photo_upload {

inline constexpr std::string_view kSessionPlaceholder = "__SESSION_ID__";

// The stored page with every placeholder replaced by the session id.
std::string render_upload_page(std::string_view session_id);

}  // namespace verbix::photo_upload
