// Absolute http(s) URLs read the way a browser reads them, so the host checks
// the same destination the page meant and then sends exactly that: numeric
// hosts are normalised (0x7f.1 is 127.0.0.1), dot segments resolved, unsafe
// characters percent-encoded. Only the http and https schemes are read.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace verbix::api_bridge {

struct Url {
  std::string scheme;    // "http" or "https"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::string host;      // lower case; an IPv6 literal without brackets
  bool ipv6 = false;
  std::optional<std::uint16_t> port;  // absent when missing or the scheme's default
  std::string path;                   // always begins with "/"
  std::optional<std::string> query;   // without "?"
  std::optional<std::string> fragment;

  // The URL to send: no fragment.
  std::string request_url() const;
  // scheme://host[:port], for telling whether a redirect changes origin.
  std::string origin() const;
};

// Surrounding blanks and control characters are ignored, as are tabs and line
// breaks inside. Fails on anything that is not an absolute http(s) URL.
std::expected<Url, std::string> parse_url(std::string_view text);

// The parsers behind parse_url, exposed for their own tests.
std::optional<std::uint32_t> parse_ipv4(std::string_view host);  // nullopt: not valid IPv4
std::optional<std::string> parse_ipv6(std::string_view text);    // canonical text, no brackets

}  // namespace verbix::api_bridge
