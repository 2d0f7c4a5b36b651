// The one JSON type of the code base: keys keep the order they were written in,
// so answers and stored documents read back as they were made.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace verbix {

using json = nlohmann::ordered_json;

// An optional field on the wire: its value, or null when there is none.
template <class T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace verbix
