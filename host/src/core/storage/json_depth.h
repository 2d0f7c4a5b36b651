// How deeply a stored document may nest. Documents travel back to the page
// through serialisers that recurse once per level, so the depth is capped
// where a document comes in and where one is read back from disk. The till's
// own documents nest a few levels; the cap only stops hostile or broken data.
#pragma once

#include <cstddef>
#include <string>

#include "common/json.h"

namespace verbix::storage {

inline constexpr std::size_t kMaxDocumentDepth = 256;

// True when objects and arrays nest deeper than kMaxDocumentDepth. Walks the
// tree without recursing, so any depth is safe to ask about.
bool too_deep(const json& value);

// "nested deeper than 256 levels", for messages.
std::string too_deep_text();

}  // namespace verbix::storage
