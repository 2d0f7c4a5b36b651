/*
 * Cuts queries and targets at their separators before decoding, so an encoded separator stays
 * data: "a=1%262" gives a the value "1&2". split_target() returns views into the caller's string,
 * which must outlive them.
 */
#include "http/url.h"

namespace verbix::backend {

std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first '=' splits: "a=b=c" gives a the value "b=c", and a bare "a" gets an empty
    // value.
    std::size_t eq = pair.find('=');
    constexpr DecodeRules kForm{.plus_is_space = true};
    auto name = percent_decode(pair.substr(0, eq), kForm);
    auto value = percent_decode(
        eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), kForm);
    if (!name || !value || name->empty()) continue;
    out.emplace(std::move(*name), std::move(*value));
  }
  return out;
}

bool valid_authority(std::string_view authority) {
  if (authority.empty() || authority.size() > 255) return false;
  for (char c : authority) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  // Colons are allowed for ports and IPv6, but a leading one would mean a port without a host.
  return authority.front() != ':' && authority.front() != '.';
}

SplitTarget split_target(std::string_view target) {
  // The fragment goes first, so in "/a#b?c" the '?' does not start a query.
  std::size_t end = target.find('#');
  if (end != std::string_view::npos) target = target.substr(0, end);
  std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {target, {}};
  return {target.substr(0, q), target.substr(q + 1)};
}

}  // namespace verbix::backend
