/*
 * Decides whether a URL and a method may be used. admit_url parses the text and hands the result
 * to destination_allowed, which checks scheme, port, path and then host; HttpTransport runs the
 * same check on redirect targets. The checks compare plain values, so they rely on parse_url
 * having normalised the host, the path and the port first.
 */
#include "core/api_bridge/admission.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace verbix::api_bridge {
namespace {

constexpr std::uint16_t kRefusedPort = 5180;
constexpr std::array<std::string_view, 3> kLoopbackHosts = {"localhost", "127.0.0.1", "::1"};
constexpr std::array<std::string_view, 5> kMethods = {"GET", "POST", "PUT", "PATCH", "DELETE"};

std::string ascii_case(std::string_view s, bool upper) {
  std::string out(s);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Four dot-separated decimal numbers 0..255, or nothing.
std::optional<std::array<int, 4>> dotted_quad(std::string_view host) {
  std::array<int, 4> out{};
  std::size_t part = 0, start = 0;
  for (;;) {
    std::size_t dot = host.find('.', start);
    std::string_view text =
        host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    // part == 4 here means a fifth number is starting; the length limit also keeps value at 999 or
    // less.
    if (part == 4 || text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    out[part++] = value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (part != 4) return std::nullopt;
  return out;
}

bool host_allowed(const Url& url, std::string_view production_host) {
  const std::string& host = url.host;  // already lower case, IPv6 without brackets
  // The production name is decided here alone: over http it is refused without trying the rules
  // below.
  if (host == ascii_case(production_host, false)) return url.scheme == "https";
  if (std::find(kLoopbackHosts.begin(), kLoopbackHosts.end(), host) != kLoopbackHosts.end())
    return true;
  auto quad = dotted_quad(host);
  if (!quad) return false;  // names that merely look numeric could resolve anywhere
  int a = (*quad)[0], b = (*quad)[1];
  return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
         (a == 169 && b == 254);
}

}  // namespace

bool destination_allowed(const Url& url, std::string_view production_host) {
  if (url.scheme != "http" && url.scheme != "https") return false;
  // port is empty for the scheme's default port, and an empty optional never equals the refused
  // number.
  if (url.port == kRefusedPort) return false;
  // Dot segments are already resolved, so /api/../x arrives as /x and fails; /apifoo fails for
  // want of the slash.
  if (url.path != "/api" && !url.path.starts_with("/api/")) return false;
  return host_allowed(url, production_host);
}

std::expected<Url, std::string> admit_url(std::string_view text, std::string_view production_host) {
  bool blank = std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
  if (blank) return std::unexpected(std::string(kUrlRequired));
  auto url = parse_url(text);
  if (!url || !destination_allowed(*url, production_host))
    return std::unexpected(std::string(kUrlNotAllowed));
  return url;
}

std::expected<std::string, std::string> admit_method(const std::optional<std::string>& method) {
  std::string m = ascii_case(method.value_or("GET"), true);
  if (std::find(kMethods.begin(), kMethods.end(), m) == kMethods.end())
    return std::unexpected(std::string(kMethodNotAllowed));
  return m;
}

}  // namespace verbix::api_bridge
