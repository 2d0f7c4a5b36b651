// Checking minisign signatures: the pre-hashed algorithm ("ED", over the
// BLAKE2b-512 of the file), then the global signature over the trusted
// comment. The legacy algorithm ("Ed", over the file itself) is refused: the
// algorithm bytes are not signed, so a pre-hashed signature relabelled as
// legacy would pass for the 64-byte digest offered as the file.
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

inline constexpr std::string_view kLegacyRefused =
    "Подпись в устаревшем формате (minisign -l) не принимается";

// Verifies `signature` (the whole .minisig text) over `data`; its trusted
// comment, or an error that says which step failed.
std::expected<std::string, std::string> verify_minisign(const MinisignPublicKey& key,
                                                        std::string_view signature,
                                                        std::span<const std::uint8_t> data);

// The trusted comment once the global signature over it checks out. Needs no
// file, so an offer can be judged before anything is downloaded.
std::expected<std::string, std::string> signed_comment(const MinisignPublicKey& key,
                                                       std::string_view signature);

}  // namespace verbix::update
