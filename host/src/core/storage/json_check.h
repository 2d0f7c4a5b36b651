// A fast check that text is exactly one JSON value (RFC 8259, UTF-8), strict
// in the same places as the JSON reader the documents are read back with:
// control characters, broken UTF-8 and unpaired surrogate escapes are refused.
// No tree is built, so megabytes are checked in a few milliseconds.
#pragma once

#include <string_view>

namespace verbix::storage {

bool is_json_text(std::string_view text);

}  // namespace verbix::storage
