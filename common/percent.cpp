/*
 * Escapes bytes as %XX according to a caller's set, and reads such text back under a caller's
 * rules. Both directions make one pass, byte by byte, and leave the hex digits to the hex helpers.
 */
#include "common/percent.h"

#include "common/hex.h"

namespace verbix {

void append_percent_encoded(std::string& out, std::string_view text, const EscapeSet& escape) {
  for (char ch : text) {
    // A plain char may be negative for bytes above 0x7f, which would index outside the set's 256
    // entries.
    auto c = static_cast<unsigned char>(ch);
    if (escape.contains(c)) {
      out.push_back('%');
      append_hex_byte(out, c, HexCase::kUpper);
    } else {
      out.push_back(ch);
    }
  }
}

std::string percent_encode(std::string_view text, const EscapeSet& escape) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, escape);
  return out;
}

std::optional<std::string> percent_decode(std::string_view text, DecodeRules rules) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text; in "%2" the second is missing, so both read as -1.
      int hi = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        if (!rules.keep_broken_escapes) return std::nullopt;
        out.push_back(c);
        // Only the '%' is consumed, so what follows is read afresh: "%%41" becomes "%A".
        continue;
      }
      char decoded = static_cast<char>(hi * 16 + lo);
      if (decoded == '\0' && !rules.allow_nul) return std::nullopt;
      out.push_back(decoded);
      i += 2;
    } else if (c == '+' && rules.plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace verbix
