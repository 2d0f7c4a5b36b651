/*
 * Builds the text to be signed: normalize_field trims and checks each of the eight fields, and
 * challenge_message puts each on its own line after the tag. One rejected field rejects the whole
 * message. As no accepted value is empty or holds a line break, the line count is fixed.
 */
#include "core/network_anchor/challenge.h"

namespace verbix::network_anchor {
namespace {

// Counts UTF-8 bytes after trimming: 64 two-byte letters fit, 65 do not.
constexpr std::size_t kMaxFieldBytes = 128;

// UTF-8 forms of the White_Space characters beyond ASCII.
constexpr std::string_view kWideSpaces[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
                                            "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                            "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                            "\u2029", "\u202F", "\u205F", "\u3000"};

bool ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Length of the white-space character at the start (or end) of `s`, 0 if none.
std::size_t leading_space(std::string_view s) {
  if (!s.empty() && ascii_space(s.front())) return 1;
  // These take two or three bytes, so the caller must cut by the returned size: U+00A0 gives 2,
  // U+3000 gives 3.
  for (auto w : kWideSpaces)
    if (s.starts_with(w)) return w.size();
  return 0;
}
std::size_t trailing_space(std::string_view s) {
  if (!s.empty() && ascii_space(s.back())) return 1;
  for (auto w : kWideSpaces)
    if (s.ends_with(w)) return w.size();
  return 0;
}

}  // namespace

std::optional<std::string_view> normalize_field(std::string_view raw) {
  while (std::size_t n = leading_space(raw)) raw.remove_prefix(n);
  while (std::size_t n = trailing_space(raw)) raw.remove_suffix(n);
  if (raw.empty() || raw.size() > kMaxFieldBytes) return std::nullopt;
  // Breaks at the ends are already trimmed: "ab\n" passes as "ab", while "a\nb" fails here.
  if (raw.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  // Still a view into the caller's text, which must outlive it.
  return raw;
}

std::optional<std::string> challenge_message(const std::array<std::string, 8>& fields) {
  std::string message(kMessageTag);
  for (const auto& field : fields) {
    auto value = normalize_field(field);
    if (!value) return std::nullopt;
    message += '\n';
    message += *value;
  }
  return message;
}

}  // namespace verbix::network_anchor
