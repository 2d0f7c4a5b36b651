// Checking minisign signatures: both the pre-hashed ("ED", BLAKE2b-512 of the
// file) and the legacy ("Ed", the file itself) algorithms, then the global
// signature over the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace verbix::update {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the whole public-key file (comment line and key line), that file in
// standard base64 (the form the build setting holds), or the key line alone.
std::expected<MinisignPublicKey, std::string> parse_public_key(std::string_view text);

// Verifies `signature` (the whole .minisig text) over `data`. The error says
// which step failed.
std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                                 std::string_view signature,
                                                 std::span<const std::uint8_t> data);

}  // namespace verbix::update
