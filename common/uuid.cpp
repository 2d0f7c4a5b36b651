/*
 * Builds version 4 UUIDs: random bytes are drawn first, then a separate step fixes the marker bits
 * and formats them, so the formatting can be run on known bytes.
 */
#include "common/uuid.h"

#include <sodium.h>

#include "common/hex.h"

namespace verbix {

std::string uuid_v4_text(std::array<std::uint8_t, 16> bytes) {
  // Replaces the high four bits: 0xff becomes 0x4f.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  // Replaces the top two bits: 0xff becomes 0xbf.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before these bytes give groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    append_hex_byte(out, bytes[i]);
  }
  return out;
}

std::string new_uuid_v4() {
  // Idempotent and thread-safe; picks the system's random source.
  [[maybe_unused]] static const int sodium_ready = sodium_init();
  std::array<std::uint8_t, 16> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  return uuid_v4_text(bytes);
}

}  // namespace verbix
