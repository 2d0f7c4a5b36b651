// The one JSON type of the code base: keys keep the order they were written in,
// so answers and stored documents read back as they were made.
#pragma once

#include <nlohmann/json.hpp>

namespace verbix {

using json = nlohmann::ordered_json;

}  // namespace verbix
