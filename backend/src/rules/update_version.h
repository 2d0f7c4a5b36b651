// Dotted numeric versions ("1.1.57") as the update manifest compares them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace verbix::backend {

// "1.2.3" → {1, 2, 3}; anything else (empty parts, letters, overflow) → nothing.
std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text);

// Part by part, missing parts counting as 0 ("1.2" == "1.2.0"). Negative, zero
// or positive like strcmp.
int compare_versions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b);

}  // namespace verbix::backend
