// Random (version 4) UUIDs in their usual text: 36 characters, lower-case hex.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace verbix {

// From the system's random source.
std::string new_uuid_v4();
// The text of 16 random bytes once the version and variant bits are set.
std::string uuid_v4_text(std::array<std::uint8_t, 16> random);

}  // namespace verbix
