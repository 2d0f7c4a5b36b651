// Addresses the update client talks to: only http and https, and the bearer
// token only travels to the server that issued the manifest.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace verbix::update {

// The address in its normal form, or the parser's text. Schemes other than
// http and https are refused.
std::expected<std::string, std::string> checked_url(std::string_view url);

// Same scheme, host and port (default ports filled in).
bool same_origin(std::string_view a, std::string_view b);

}  // namespace verbix::update
