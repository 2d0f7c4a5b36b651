// Bytes as hex digits and back: stored digests and sealed blobs, identifiers,
// and the two digits of a percent escape.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace verbix {

enum class HexCase { kLower, kUpper };

// 0-15 for a hex digit of either case, -1 otherwise.
int hex_value(char c);
// Two digits per byte.
std::string hex_encode(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::kLower);
void append_hex_byte(std::string& out, std::uint8_t byte, HexCase letters = HexCase::kLower);
// Digits of either case; nothing for an odd length or a byte that is not a digit.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace verbix
