// Text helpers for receipts laid out by the host: white-space cleaning, word
// wrapping by character count, money and quantity texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace verbix::printing {

// UTF-8 to code points; a malformed sequence reads as U+FFFD.
std::u32string utf8_to_u32(std::string_view s);
std::string u32_to_utf8(std::u32string_view s);
// Character count in Unicode scalar values.
std::size_t char_count(std::string_view s);

// Runs of Unicode white space become one blank; no blanks at either end.
std::string clean_text(std::string_view s);
// Unicode white space removed from both ends; the inside is kept.
std::string trim_text(std::string_view s);
// Greedy word wrap to `width` characters; never returns an empty list.
std::vector<std::string> wrap_text(std::string_view s, std::size_t width);
// Nearest whole number (halves away from zero), digits grouped by threes.
std::string format_amount(double x);
// A whole number when qty is one, else the shortest decimal that reads back.
std::string quantity_text(double qty);

}  // namespace verbix::printing
