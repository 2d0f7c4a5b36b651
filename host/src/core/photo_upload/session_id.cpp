/*
 * Draws 16 random bytes, stamps the UUID version and variant bits into them and writes them out as
 * 36 characters.
 */
#include "core/photo_upload/session_id.h"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace verbix::photo_upload {

std::string new_session_id() {
  // Idempotent and thread-safe; picks the system's random source.
  [[maybe_unused]] static const int sodium_ready = sodium_init();
  std::array<std::uint8_t, 16> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  // The mask keeps the low four bits: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace verbix::photo_upload
