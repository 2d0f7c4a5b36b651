#include "core/update/url_check.h"

#include "core/api_bridge/url.h"

namespace verbix::update {

// Addresses are read by the same browser-style reader the API bridge uses, so
// both agree on what a host and an origin are.
std::expected<std::string, std::string> checked_url(std::string_view url) {
  auto parsed = api_bridge::parse_url(url);
  if (!parsed) return std::unexpected(parsed.error());
  return parsed->request_url();
}

bool same_origin(std::string_view a, std::string_view b) {
  auto pa = api_bridge::parse_url(a), pb = api_bridge::parse_url(b);
  return pa && pb && pa->origin() == pb->origin();
}

}  // namespace verbix::update
