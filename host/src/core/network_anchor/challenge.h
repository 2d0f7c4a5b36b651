// The text an anchor signs for a phone's challenge: a fixed tag and eight
// fields, one per line, so the verifier can always split it back.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace verbix::network_anchor {

inline constexpr std::string_view kMessageTag = "VERBIX-NETWORK-PRESENCE-V1";
inline constexpr std::string_view kInvalidChallenge = "invalid network anchor challenge";

// Argument keys, in the order of the lines.
inline constexpr std::array<const char*, 8> kChallengeFields = {
    "challengeId", "nonce",          "organizationId",  "branchId",
    "registerId",  "mobileDeviceId", "mobileSessionId", "anchorDeviceId"};

// White space (Unicode White_Space) trimmed from both ends; nullopt when the
// rest is empty, longer than 128 bytes, or holds a CR or LF.
std::optional<std::string_view> normalize_field(std::string_view raw);

// The nine lines joined by LF, no trailing line break; nullopt when a field
// does not normalise.
std::optional<std::string> challenge_message(const std::array<std::string, 8>& fields);

}  // namespace verbix::network_anchor
