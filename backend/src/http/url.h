// Query strings and the parts of request targets. Paths are decoded with
// common/percent.h's strict rules: a broken escape or an encoded NUL gives
// nothing, so such a target is refused rather than guessed at.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/percent.h"

namespace verbix::backend {

// "a=1&b=x%20y+z" → {a: "1", b: "x y z"} ('+' is a space here); pairs that do
// not decode are skipped; the first of repeated names wins.
std::map<std::string, std::string> parse_query(std::string_view query);

// A host with an optional port as it may appear in Host or an origin: a name,
// an IPv4 address or a bracketed IPv6 address. No path, user info or spaces.
bool valid_authority(std::string_view authority);

struct SplitTarget {
  std::string_view path;
  std::string_view query;
};
SplitTarget split_target(std::string_view target);

}  // namespace verbix::backend
