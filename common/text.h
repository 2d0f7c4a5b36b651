// Small text helpers for ASCII protocol text (headers, labels, tokens). Text
// that users typed goes through Unicode-aware code instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verbix {

// Space, tab, CR, LF, VT and FF.
bool is_ascii_blank(char c);
// Without leading and trailing ASCII blanks.
std::string_view trim(std::string_view s);
// A-Z lowered; every other byte kept.
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);
// The system's text for an errno value, as shown after a colon.
std::string system_text(int error);
// A size limit for people: "64 МиБ", "4 КиБ", "1000 Б" (whole units only).
std::string byte_size_text(std::uint64_t bytes);

}  // namespace verbix
