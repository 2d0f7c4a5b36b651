/*
 * Helpers that work on single bytes and compare against fixed ASCII ranges, so the process locale
 * has no effect and UTF-8 text passes through unharmed.
 */
#include "common/text.h"

#include <system_error>

namespace verbix {

bool is_ascii_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_ascii_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_blank(s.back())) s.remove_suffix(1);
  // Still a view into the caller's text, so it must not outlive it.
  return s;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Folds only A-Z, without building lowered copies; other bytes must match exactly.
bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string system_text(int error) {
  return std::system_category().message(error);
}

std::string byte_size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024;
  // Only exact multiples move up a unit: 1536 stays in bytes, as it is not a whole number of KiB.
  // The lower bound keeps 0, which divides evenly by everything, in bytes too.
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " МиБ";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " КиБ";
  return std::to_string(bytes) + " Б";
}

}  // namespace verbix
