/*
 * Turns bytes into pairs of hex digits and back. Encoding appends two digits per byte to a string,
 * high half first. Decoding looks up both digits of each pair and gives nothing at the first bad
 * one, so a partial result never gets out.
 */
#include "common/hex.h"

namespace verbix {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_hex_byte(std::string& out, std::uint8_t byte, HexCase letters) {
  const char* digits = letters == HexCase::kLower ? "0123456789abcdef" : "0123456789ABCDEF";
  out.push_back(digits[byte >> 4]);
  out.push_back(digits[byte & 0x0F]);
}

std::string hex_encode(std::span<const std::uint8_t> bytes, HexCase letters) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) append_hex_byte(out, byte, letters);
  return out;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
  // Checked first so that text[i + 1] in the loop stays in range.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = hex_value(text[i]), lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "7a" gives hi 7 and lo 10, so 7 << 4 | 10 is 0x7a.
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

}  // namespace verbix
