/*
 * Checks how an answer's bytes become UTF-8 text. charset_of() takes the charset name from a
 * content type and decode_body() converts by that name, so the tables cover both halves, with bad
 * input replaced and never reported as an error.
 */
#include <gtest/gtest.h>

#include "core/api_bridge/charset.h"

namespace verbix::api_bridge {
namespace {

// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

// The name comes back in lower case without quotes or blanks, and empty when the parameter is
// missing or has no value.
TEST(CharsetOf, ReadsTheParameter) {
  struct Case {
    const char* content_type;
    const char* charset;
  } cases[] = {{"text/plain; charset=windows-1251", "windows-1251"},
               {"text/plain;Charset=\"KOI8-R\"", "koi8-r"},
               {"application/json; q=1 ; charset = UTF-8 ", "utf-8"},
               {"application/json", ""},
               {"", ""},
               {"text/plain; charset", ""}};
  for (const auto& c : cases) EXPECT_EQ(charset_of(c.content_type), c.charset) << c.content_type;
}

TEST(DecodeBody, CharsetsAndReplacement) {
  struct Case {
    // A string and not a C pointer, because the UTF-16 rows contain zero bytes and pass their
    // length. FF FE marks little-endian order, so 41 00 1F 04 reads as "A" and "П".
    std::string bytes;
    const char* charset;
    std::string text;
  } cases[] = {
      {"{\"ok\":true}", "", "{\"ok\":true}"},
      {"\xD0\x9F\xD1\x80\xD0\xB8", "utf-8", "При"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251", "Привет"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "cp1251", "Привет"},
      {"\xF0\xD2\xC9", "koi8-r", "При"},
      {"caf\xE9", "iso-8859-1", "café"},
      {"\x80", "latin1", "€"},                        // read as windows-1252, as browsers do
      {"a\x98z", "windows-1251", "a" + kFffd + "z"},  // 0x98 is unassigned there
      {"a\xFFz", "", "a" + kFffd + "z"},
      {"a\xE2\x82", "utf-8", "a" + kFffd},                           // cut short: one replacement
      {"\xC0\xAF", "utf-8", kFffd + kFffd},                          // overlong form
      {"\xED\xA0\x80", "utf-8", kFffd + kFffd + kFffd},              // surrogate
      {"\xF4\x90\x80\x80", "utf-8", kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"\xF0\x9F\x8C\xB7 ok", "utf-8", "\xF0\x9F\x8C\xB7 ok"},
      {"\xCF\xF0", "x-no-such-charset", kFffd + kFffd},  // unknown: read as UTF-8
      {"\xCF\xF0", "windows-1251//TRANSLIT", kFffd + kFffd},
      {"\xEF\xBB\xBF{}", "windows-1251", "{}"},  // a byte-order mark wins
      {std::string("\xFF\xFE"
                   "A\0\x1F\x04",
                   6),
       "", "A\xD0\x9F"},
      {std::string("a\0\0\xD8", 4), "utf-16le", "a" + kFffd},  // lone surrogate at the end
      {"", "windows-1251", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.bytes, c.charset), c.text) << c.charset;
}

// Grows to 15000 input bytes and 30000 output bytes, then ends in an unassigned byte, so text must
// neither be lost between conversion steps nor the final replacement be dropped.
TEST(DecodeBody, LongBodyCrossesConversionBuffer) {
  std::string in, out;
  for (int i = 0; i < 5000; ++i) {
    in += "\xCF\xF0\xE8";
    out += "При";
  }
  in += "\x98";
  EXPECT_EQ(decode_body(in, "windows-1251"), out + kFffd);
}

}  // namespace
}  // namespace verbix::api_bridge
