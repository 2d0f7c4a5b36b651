// Header lists crossing the bridge: what the page may send (a short allow-list,
// names lower-cased) and what it sees of a response.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/args.h"

namespace verbix::api_bridge {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Allow-listed entries with lower-case names; invalid or unknown ones are
// dropped silently; a later entry replaces an earlier one of the same name.
HeaderList filter_request_headers(const HeaderList& headers);

// Response headers as a JSON object: lower-case names, only values of visible
// ASCII text, the last of a repeated header wins.
json response_headers(const HeaderList& headers);

// No control characters (tab aside): nothing that could end the header line.
bool is_request_header_value(std::string_view value);
// Visible ASCII, spaces and tabs only.
bool is_visible_ascii(std::string_view value);

}  // namespace verbix::api_bridge
