// Small text helpers shared by the photo server's files.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace verbix::photo_upload {

inline bool is_ascii_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

inline std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_ascii_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The system's text for an errno value, as shown to the user after a colon.
inline std::string system_text(int err) {
  return std::system_category().message(err);
}

}  // namespace verbix::photo_upload
