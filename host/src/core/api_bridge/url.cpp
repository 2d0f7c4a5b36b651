/*
 * Parses http and https URLs much as browsers do, and writes them back in one normal form.
 * parse_url cuts the text into scheme, authority and the rest; parse_host settles the host as a
 * name, an IPv4 or an IPv6 address, and parse_path resolves dot segments. Numeric hosts end up in
 * a single spelling and default ports are left out, so callers can compare hosts, ports and
 * origins as plain values.
 */
#include "core/api_bridge/url.h"

#include "common/hex.h"
#include "common/percent.h"
#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace verbix::api_bridge {
namespace {

std::unexpected<std::string> fail(std::string why) {
  return std::unexpected(std::move(why));
}

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex(char c) {
  return hex_value(c) >= 0;
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool forbidden_domain_char(unsigned char c) {
  static constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  return c <= 0x1f || c == 0x7f || kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Up to five dot-separated parts (more means "not an address"); a trailing
// empty part is dropped, as the URL rules ask.
struct DotParts {
  // One slot more than an address has parts, to hold the empty part of "1.2.3.4." before it is
  // dropped. The views point into the caller's text.
  std::array<std::string_view, 5> part;
  std::size_t count = 0;
  bool too_many = false;
};
DotParts split_dots(std::string_view s) {
  DotParts out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find('.', start);
    if (out.count == out.part.size()) {
      out.too_many = true;
      return out;
    }
    out.part[out.count++] = s.substr(start, at == std::string_view::npos ? s.npos : at - start);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  // The count never falls below one, so parse_ipv4 can read the last part without a check.
  if (out.count > 1 && out.part[out.count - 1].empty()) --out.count;
  return out;
}

// One part of an IPv4 address: decimal, 0x-hex or 0-octal.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    base = 8;
    s.remove_prefix(1);
  }
  // A bare "0x" counts as zero; a lone "0" stays decimal because of the size tests above.
  if (s.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : s) {
    int d;
    if (base == 16 && is_hex(c))
      d = hex_value(c);
    else if (is_digit(c) && c - '0' < base)
      d = c - '0';
    else
      return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    // Tested at each digit, so the 64-bit value cannot wrap; parse_ipv4 applies the exact limits.
    if (value > 0xffffffffull * 16) return std::nullopt;  // far past any valid part
  }
  return value;
}

bool ends_in_number(std::string_view host) {
  if (host.ends_with('.') && host.size() > 1) host.remove_suffix(1);
  std::size_t dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value();
}

std::string ipv4_text(std::uint32_t a) {
  char buf[16];
  char* p = buf;
  for (int shift = 24; shift >= 0; shift -= 8) {
    p = std::to_chars(p, buf + sizeof buf, (a >> shift) & 255).ptr;
    if (shift != 0) *p++ = '.';
  }
  return std::string(buf, p);
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

// "%2e" in either case: an encoded dot.
bool encoded_dot(std::string_view s) {
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E');
}
bool single_dot(std::string_view s) {
  return s == "." || encoded_dot(s);
}
bool double_dot(std::string_view s) {
  if (s == "..") return true;
  if (s.size() == 4)
    return (s[0] == '.' && encoded_dot(s.substr(1))) ||
           (encoded_dot(s.substr(0, 3)) && s[3] == '.');
  return s.size() == 6 && encoded_dot(s.substr(0, 3)) && encoded_dot(s.substr(3));
}

// Path segments with dot segments resolved; '\\' counts as '/' for http(s).
std::string parse_path(std::string_view s) {
  // The segments are views into s, so nothing is copied until the output is built. "/a/b/../c"
  // becomes "/a/c".
  std::vector<std::string_view> segments;
  segments.reserve(8);
  if (!s.empty() && (s[0] == '/' || s[0] == '\\')) s.remove_prefix(1);
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find_first_of("/\\", start);
    bool last = at == std::string_view::npos;
    std::string_view seg = s.substr(start, last ? s.npos : at - start);
    // A ".." at the root removes nothing, so a path cannot climb above it. As the last segment it
    // leaves an empty one, which keeps the closing slash: "/a/b/.." becomes "/a/".
    if (double_dot(seg)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(seg)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(seg);
    }
    if (last) break;
    start = at + 1;
  }
  if (segments.empty()) return "/";
  std::string out;
  out.reserve(s.size() + 1);
  for (auto seg : segments) {
    out += '/';
    append_percent_encoded(out, seg, kUrlPath);
  }
  return out;
}

std::expected<std::string, std::string> parse_host(std::string_view text, bool& ipv6) {
  ipv6 = false;
  if (text.empty()) return fail("empty host");
  if (text.front() == '[') {
    if (text.back() != ']') return fail("bad IPv6 literal");
    auto v6 = parse_ipv6(text.substr(1, text.size() - 2));
    if (!v6) return fail("bad IPv6 literal");
    ipv6 = true;
    return *v6;
  }
  // As a browser reads a host: a broken escape stays as written and is then
  // refused with the other forbidden characters, as is a decoded NUL.
  std::string host = text.find('%') == std::string_view::npos
                         ? std::string(text)
                         : *percent_decode(text, {.keep_broken_escapes = true, .allow_nul = true});
  for (char ch : host) {
    auto c = static_cast<unsigned char>(ch);
    // Non-ASCII names would need IDNA; nothing the host may reach is spelled so.
    if (c >= 0x80) return fail("non-ASCII host");
    if (forbidden_domain_char(c)) return fail("forbidden host character");
  }
  for (char& c : host) c = lower(c);
  if (host.empty()) return fail("empty host");
  if (ends_in_number(host)) {
    auto v4 = parse_ipv4(host);
    if (!v4) return fail("bad IPv4 address");
    return ipv4_text(*v4);
  }
  return host;
}

}  // namespace

// Accepts one to four parts; the last one fills all the bytes the others leave. For "192.168.257"
// the last part covers two bytes, and 257 is 1 * 256 + 1, giving 192.168.1.1.
std::optional<std::uint32_t> parse_ipv4(std::string_view host) {
  DotParts parts = split_dots(host);
  if (parts.too_many || parts.count > 4) return std::nullopt;
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < parts.count; ++i) {
    auto n = ipv4_number(parts.part[i]);
    if (!n || (i + 1 < parts.count && *n > 255)) return std::nullopt;
    numbers[i] = *n;
  }
  std::uint64_t last = numbers[parts.count - 1];
  // The limit is 256 to the power of the bytes left: 2^32 for one part, 256 for four.
  if (last >= (1ull << (8 * (5 - parts.count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < parts.count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Fills eight 16-bit pieces from the text without its brackets, then writes them out in one
// compressed form, so that equal addresses give equal strings.
std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> pieces{};
  int index = 0;
  // Index just after the one zero piece that "::" stands for at first; further zeros are put in
  // once the end is reached.
  std::optional<int> compress;
  std::size_t p = 0;
  // Reading past the end gives NUL, which is no digit, colon or dot, so look-ahead needs no bounds
  // test.
  auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++index;
  }
  while (p < in.size()) {
    if (index == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the number of zeros in each undecided.
      if (compress) return std::nullopt;
      ++p;
      compress = ++index;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && is_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // Steps back over the digits read as hex to read them again as decimal.
      p -= length;
      if (index > 6) return std::nullopt;
      int seen = 0;
      while (p < in.size()) {
        std::optional<unsigned> v4;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!is_digit(at(p))) return std::nullopt;
        while (is_digit(at(p))) {
          unsigned n = static_cast<unsigned>(at(p) - '0');
          if (!v4)
            v4 = n;
          else if (*v4 == 0)
            return std::nullopt;
          else
            v4 = *v4 * 10 + n;
          if (*v4 > 255) return std::nullopt;
          ++p;
        }
        // Each piece takes two numbers: 192.168 gives 192 * 256 + 168, or 0xc0a8, and index moves
        // on after the second and fourth.
        pieces[static_cast<std::size_t>(index)] =
            static_cast<std::uint16_t>(pieces[static_cast<std::size_t>(index)] * 0x100 + *v4);
        ++seen;
        if (seen == 2 || seen == 4) ++index;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end is refused; in "1::" the second colon is still to come, so it
      // passes.
      if (p >= in.size()) return std::nullopt;
    } else if (p < in.size()) {
      return std::nullopt;
    }
    pieces[static_cast<std::size_t>(index)] = static_cast<std::uint16_t>(value);
    ++index;
  }
  if (compress) {
    // Moves the pieces read after "::" to the back, leaving zeros between. For "fe80::1" compress
    // is 2 and index 3, so one swap puts the 1 from piece 2 into piece 7.
    int swaps = index - *compress;
    index = 7;
    while (index != 0 && swaps > 0) {
      std::swap(pieces[static_cast<std::size_t>(index)],
                pieces[static_cast<std::size_t>(*compress + swaps - 1)]);
      --index;
      --swaps;
    }
  } else if (index != 8) {
    return std::nullopt;
  }
  // Serialise: lower-case hex, the first longest run of two or more zeros as "::".
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[static_cast<std::size_t>(j)] == 0) ++j;
    // Strictly greater keeps the first of equal runs, and starting best_len at 1 leaves a lone
    // zero written out: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
    if (j - i > best_len) best = i, best_len = j - i;
    i = j;
  }
  std::string out;
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && pieces[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (i == best) {
      // After another piece its colon is already written, so one more makes the "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, pieces[static_cast<std::size_t>(i)], 16);
    out.append(buf, r.ptr);
    if (i != 7) out += ':';
  }
  return out;
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  // Blanks and C0 controls around the URL are ignored; tabs and line breaks anywhere.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string filtered;  // only needed when there is something to drop
  // Views either text or filtered, so filtered must stay alive and unchanged until parsing ends.
  std::string_view input = text;
  if (text.find_first_of("\t\n\r") != std::string_view::npos) {
    for (char c : text)
      if (c != '\t' && c != '\n' && c != '\r') filtered += c;
    input = filtered;
  }

  Url url;
  std::size_t colon = input.find(':');
  // There is no base URL to resolve against, so a relative one such as "/api/x" is refused.
  if (colon == std::string::npos || colon == 0 || !is_alpha(input[0])) return fail("no scheme");
  for (std::size_t i = 1; i < colon; ++i) {
    char c = input[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return fail("no scheme");
  }
  url.scheme = ascii_lower(std::string_view(input).substr(0, colon));
  if (url.scheme != "http" && url.scheme != "https") return fail("scheme is not http(s)");

  // Any number of slashes or backslashes may follow the scheme, even none: "http:shop/api" has the
  // host shop.
  std::string_view rest = std::string_view(input).substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);

  std::size_t authority_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);

  // The last '@' ends the user information, so in "a@b@shop" the host is shop and the user name
  // comes from "a@b".
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    std::size_t sep = userinfo.find(':');
    url.username = percent_encode(userinfo.substr(0, sep), kUrlUserinfo);
    if (sep != std::string_view::npos)
      url.password = percent_encode(userinfo.substr(sep + 1), kUrlUserinfo);
  }

  // The port follows the first ':' outside an IPv6 literal.
  std::size_t port_sep = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[')
      in_brackets = true;
    else if (authority[i] == ']')
      in_brackets = false;
    else if (authority[i] == ':' && !in_brackets) {
      port_sep = i;
      break;
    }
  }
  auto host = parse_host(authority.substr(0, port_sep), url.ipv6);
  if (!host) return std::unexpected(host.error());
  url.host = std::move(*host);
  if (port_sep != std::string_view::npos) {
    std::string_view port = authority.substr(port_sep + 1);
    if (!std::all_of(port.begin(), port.end(), is_digit)) return fail("bad port");
    // A colon with nothing after it means the default port.
    if (!port.empty()) {
      std::uint32_t value = 0;
      for (char c : port) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so a long run of digits cannot overflow the value.
        if (value > 65535) return fail("bad port");
      }
      // A written default port is left unset, so :443 on https and no port at all give the same
      // origin.
      if (value != default_port(url.scheme)) url.port = static_cast<std::uint16_t>(value);
    }
  }

  // The fragment is cut off first because it may itself contain '?'.
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = percent_encode(rest.substr(hash + 1), kUrlFragment);
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  // "/api?" gets an empty query, distinct from none, and request_url writes the '?' back.
  if (question != std::string_view::npos) {
    url.query = percent_encode(rest.substr(question + 1), kUrlSpecialQuery);
    rest = rest.substr(0, question);
  }
  url.path = parse_path(rest);
  return url;
}

namespace {

void append_host_port(std::string& out, const Url& url) {
  if (url.ipv6) out += '[';
  out += url.host;
  if (url.ipv6) out += ']';
  if (url.port) {
    char buf[8];
    out += ':';
    out.append(buf, std::to_chars(buf, buf + sizeof buf, *url.port).ptr);
  }
}

}  // namespace

// Holds scheme, host and non-default port only, already normalised, so HttpTransport can compare
// two origins as strings.
std::string Url::origin() const {
  std::string out;
  // Eleven covers "://", two brackets and ":65535".
  out.reserve(scheme.size() + host.size() + 11);
  out += scheme;
  out += "://";
  append_host_port(out, *this);
  return out;
}

// Rebuilds the URL for sending: user information is kept, the fragment is left out.
std::string Url::request_url() const {
  std::string out;
  out.reserve(scheme.size() + username.size() + password.size() + host.size() + path.size() +
              (query ? query->size() : 0) + 16);
  out += scheme;
  out += "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) {
      out += ':';
      out += password;
    }
    out += '@';
  }
  append_host_port(out, *this);
  out += path;
  if (query) {
    out += '?';
    out += *query;
  }
  return out;
}

}  // namespace verbix::api_bridge
