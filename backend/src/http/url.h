// Percent-encoding and query strings of request targets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace verbix::backend {

// Decodes %XX escapes (and '+' as a space in query strings). A broken escape or
// an encoded NUL gives nothing: such a target is refused rather than guessed at.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space = false);

// Encodes everything but the unreserved characters, for one path segment.
std::string percent_encode_segment(std::string_view text);

// "a=1&b=x%20y" → {a: "1", b: "x y"}; pairs that do not decode are skipped; the
// first of repeated names wins.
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
