/*
 * Filters headers in both directions. Requests are held to an allow-list and one entry per name,
 * so later code can match names by exact lower-case text; responses become a JSON object that
 * leaves out values with anything but visible ASCII, spaces and tabs.
 */
#include "core/api_bridge/headers.h"

#include "common/text.h"

#include <algorithm>
#include <array>

namespace verbix::api_bridge {
namespace {

constexpr std::array<std::string_view, 4> kAllowedRequestHeaders = {
    "content-type", "authorization", "accept", "x-verbix-admin-approval"};

}  // namespace

// Bytes from 0x80 up pass, so UTF-8 values are kept; the cast matters because a signed char would
// make them negative and fail the 0x20 test.
bool is_request_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7f);
  });
}

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c < 0x7f);
  });
}

HeaderList filter_request_headers(const HeaderList& headers) {
  HeaderList out;
  for (const auto& [name, value] : headers) {
    std::string key = ascii_lower(name);
    // The allow-listed names are all valid tokens, so membership checks the name too.
    if (std::find(kAllowedRequestHeaders.begin(), kAllowedRequestHeaders.end(), key) ==
            kAllowedRequestHeaders.end() ||
        !is_request_header_value(value))
      continue;
    // The replaced value stays in the first entry's place: Accept with a, then ACCEPT with b,
    // leaves a single accept with b.
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
    if (same != out.end())
      same->second = value;
    else
      out.emplace_back(std::move(key), value);
  }
  return out;
}

json response_headers(const HeaderList& headers) {
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(headers.size());
  for (const auto& [name, value] : headers)
    if (is_visible_ascii(value)) out[ascii_lower(name)] = value;
  return out;
}

}  // namespace verbix::api_bridge
