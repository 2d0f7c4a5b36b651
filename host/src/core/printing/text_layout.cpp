/*
 * Turns receipt text into clean, measured pieces and numbers into printable text. The text helpers
 * decode UTF-8 to code points, work on those and encode the result again, so widths count
 * characters and a cut never splits a multi-byte letter. Wrapping cleans its input first and
 * relies on the single blanks this leaves. The functions keep no state between calls.
 */
#include "core/printing/text_layout.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace verbix::printing {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::u32string utf8_to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The lead byte sets the length. Bytes 0x80 to 0xC1 cannot start a sequence and give 0; 0xF5
    // and above fall into the 3-byte case here, which the next line undoes.
    std::size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (b >= 0xF5) len = 0;
    char32_t c = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    // The length check comes first, so the loop never reads past the end of a sequence that is cut
    // off.
    bool good = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; good && k < len; ++k) {
      auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) good = false;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not scalar values.
    if (good && ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                 (c >= 0xD800 && c <= 0xDFFF)))
      good = false;
    if (good) {
      out.push_back(c);
      i += len;
    } else {
      // Only one byte is skipped, so a valid character right after a broken sequence survives: E2
      // 82 41 reads as U+FFFD, U+FFFD, "A".
      out.push_back(kReplacement);
      ++i;
    }
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::size_t char_count(std::string_view s) {
  return utf8_to_u32(s).size();
}

std::string clean_text(std::string_view s) {
  std::u32string out;
  bool pending_blank = false;
  for (char32_t c : utf8_to_u32(s)) {
    if (is_unicode_space(c)) {
      // White space is only remembered here and written before the next visible character. Leading
      // space is never remembered and trailing space is never written, so both vanish.
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out.push_back(U' ');
    pending_blank = false;
    out.push_back(c);
  }
  return u32_to_utf8(out);
}

std::string trim_text(std::string_view s) {
  std::u32string u = utf8_to_u32(s);
  std::size_t b = 0, e = u.size();
  while (b < e && is_unicode_space(u[b])) ++b;
  while (e > b && is_unicode_space(u[e - 1])) --e;
  return u32_to_utf8(std::u32string_view(u).substr(b, e - b));
}

std::vector<std::string> wrap_text(std::string_view s, std::size_t width) {
  width = width == 0 ? 1 : width;
  std::u32string t = utf8_to_u32(clean_text(s));
  if (t.size() <= width) return {u32_to_utf8(t)};
  std::vector<std::string> lines;
  std::u32string current;
  std::size_t start = 0;
  // The last word ends at t.size(), which sets `start` one past it and ends the loop.
  while (start <= t.size()) {
    std::size_t end = t.find(U' ', start);
    if (end == std::u32string::npos) end = t.size();
    std::u32string_view word(t.data() + start, end - start);
    start = end + 1;
    // A word wider than a line is cut into pieces on lines of their own, and later words do not
    // join its tail: "ab cdefgh i" at width 4 gives "ab", "cdef", "gh", "i".
    if (word.size() > width) {
      if (!current.empty()) lines.push_back(u32_to_utf8(current));
      current.clear();
      for (std::size_t p = 0; p < word.size(); p += width)
        lines.push_back(u32_to_utf8(word.substr(p, width)));
      continue;
    }
    // The 1 is the blank between words. With `current` empty the word is known to fit, so the push
    // below never adds an empty line.
    std::size_t joined = current.empty() ? word.size() : current.size() + 1 + word.size();
    if (joined > width) {
      lines.push_back(u32_to_utf8(current));
      current.assign(word);
    } else {
      if (!current.empty()) current.push_back(U' ');
      current.append(word);
    }
  }
  if (!current.empty()) lines.push_back(u32_to_utf8(current));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string format_amount(double x) {
  std::int64_t v = 0;
  // NaN leaves v at 0 and prints as "0"; casting it to an integer would be undefined.
  if (!std::isnan(x)) {
    double r = std::round(x);
    // 2^63 is exactly representable; anything at or past it saturates.
    if (r >= 9223372036854775808.0)
      v = std::numeric_limits<std::int64_t>::max();
    else if (r <= -9223372036854775808.0)
      v = std::numeric_limits<std::int64_t>::min();
    else
      v = static_cast<std::int64_t>(r);
  }
  // Negated as unsigned, because the smallest int64 has no positive counterpart and negating it as
  // signed would overflow.
  std::uint64_t magnitude =
      v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string digits = std::to_string(magnitude);
  std::string out = v < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A blank goes in wherever a multiple of three digits remains: 1234567 has 6 left at i = 1 and
    // 3 left at i = 4, giving "1 234 567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

std::string quantity_text(double qty) {
  double whole = std::round(qty);
  // Fixed notation never switches to an exponent, so the text can be long: 1e300 alone takes 301
  // digits.
  char buf[400];
  // Absorbs rounding noise next to a whole number: 0.9999999999999999 prints as "1", while 1.5
  // stays "1.5".
  double value = std::abs(qty - whole) < std::numeric_limits<double>::epsilon() ? whole : qty;
  if (value == 0) value = 0;  // no "-0"
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

}  // namespace verbix::printing
