// A fast check that text is exactly one JSON value (RFC 8259, UTF-8), strict
// in the same places as the JSON reader the documents are read back with:
// control characters, broken UTF-8 and unpaired surrogate escapes are refused.
// No tree is built, so megabytes are checked in a few milliseconds.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace verbix::storage {

enum class JsonTextCheck { kValid, kInvalid, kTooDeep };

// kTooDeep as soon as objects and arrays nest deeper than `max_depth`.
JsonTextCheck check_json_text(std::string_view text,
                              std::size_t max_depth = std::numeric_limits<std::size_t>::max());

inline bool is_json_text(std::string_view text) {
  return check_json_text(text) == JsonTextCheck::kValid;
}

}  // namespace verbix::storage
