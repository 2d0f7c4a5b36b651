/*
 * Turns dotted version text into a list of numbers and orders two such lists, so that "1.10" ranks
 * above "1.9", which a plain text comparison would reverse.
 */
#include "rules/update_version.h"

#include <algorithm>
#include <charconv>

namespace verbix::backend {

std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text) {
  constexpr std::size_t kMaxParts = 8;
  std::vector<std::uint64_t> parts;
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    // Empty text, "1..2" and a trailing dot all end here with an empty part, as does a ninth part.
    if (part.empty() || parts.size() == kMaxParts) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // from_chars stops at the first non-digit: "57b" yields 57 but leaves end short.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

int compare_versions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  std::size_t count = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t left = i < a.size() ? a[i] : 0;
    std::uint64_t right = i < b.size() ? b[i] : 0;
    if (left != right) return left < right ? -1 : 1;
  }
  return 0;
}

}  // namespace verbix::backend
