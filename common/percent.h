// Percent-encoding. Which bytes are escaped and how broken or special escapes
// are read differ by where the text goes, so each caller names its rules.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace verbix {

// The bytes an encoder escapes.
struct EscapeSet {
  std::array<bool, 256> escaped{};
  constexpr bool contains(unsigned char c) const { return escaped[c]; }
};

template <class Pred>
constexpr EscapeSet escape_set_of(Pred escape) {
  EscapeSet set;
  for (int c = 0; c < 256; ++c) set.escaped[static_cast<std::size_t>(c)] = escape(c);
  return set;
}

namespace escape_sets {

constexpr bool ascii_alnum(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
constexpr bool one_of(int c, std::string_view chars) {
  return chars.find(static_cast<char>(c)) != std::string_view::npos;
}
constexpr bool c0_control(int c) {
  return c < 0x20 || c > 0x7e;
}
constexpr bool fragment(int c) {
  return c0_control(c) || one_of(c, " \"<>`");
}
constexpr bool path(int c) {
  return fragment(c) || one_of(c, "#?{}");
}

}  // namespace escape_sets

// Everything but the unreserved characters A-Z a-z 0-9 - . _ ~: one path
// segment or one query value, whatever it holds.
inline constexpr EscapeSet kEscapeAllButUnreserved = escape_set_of(
    [](int c) { return !escape_sets::ascii_alnum(c) && !escape_sets::one_of(c, "-._~"); });

// The URL standard's sets, which escape only what a browser escapes when it
// reads a URL, so an address is sent as the page meant it.
inline constexpr EscapeSet kUrlFragment = escape_set_of(escape_sets::fragment);
inline constexpr EscapeSet kUrlPath = escape_set_of(escape_sets::path);
inline constexpr EscapeSet kUrlSpecialQuery = escape_set_of(
    [](int c) { return escape_sets::c0_control(c) || escape_sets::one_of(c, " \"#<>'"); });
inline constexpr EscapeSet kUrlUserinfo = escape_set_of(
    [](int c) { return escape_sets::path(c) || escape_sets::one_of(c, "/:;=@[\\]^|"); });

// What an SVG data URL cannot carry as written (space " # % < >); the rest,
// single quotes included, stays readable.
inline constexpr EscapeSet kEscapeForSvgDataUrl =
    escape_set_of([](int c) { return escape_sets::one_of(c, " \"#%<>"); });

// Escapes as %XX with upper-case digits.
std::string percent_encode(std::string_view text, const EscapeSet& escape);
void append_percent_encoded(std::string& out, std::string_view text, const EscapeSet& escape);

struct DecodeRules {
  // '+' is a space (form-encoded query strings).
  bool plus_is_space = false;
  // A '%' without two hex digits after it: kept as written (what the URL
  // standard does) instead of refusing the whole text.
  bool keep_broken_escapes = false;
  // "%00" gives a NUL byte instead of refusing the whole text.
  bool allow_nul = false;
};

// Nothing when the text breaks `rules`: such input is refused, not guessed at.
std::optional<std::string> percent_decode(std::string_view text, DecodeRules rules = {});

}  // namespace verbix
