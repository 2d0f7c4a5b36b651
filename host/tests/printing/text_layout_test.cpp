/*
 * Pins down how numbers and text are prepared for printing: amounts and quantities become strings,
 * whitespace is normalised, lines are wrapped, and UTF-8 is decoded or turned into code page
 * bytes. Most tests run a table of inputs with exact expected results and print the input on
 * failure. One instead sweeps the 16-bit character range.
 */
#include "core/printing/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/printing/ibm866.h"
#include "printing/bytes.h"

namespace verbix::printing {
namespace {

using test::ascii;
using test::Bytes;
using test::hex;
using test::operator+;

TEST(FormatAmount, GroupsDigitsAndRoundsHalvesAwayFromZero) {
  // Values beyond the signed 64-bit range stop at its limits, as 1e300 does, and NaN prints as 0.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {1500, "1 500"},
      {1234567, "1 234 567"},
      {-2500, "-2 500"},
      {1500.5, "1 501"},
      {-1500.5, "-1 501"},
      {999.4, "999"},
      {100000, "100 000"},
      {std::nan(""), "0"},
      {1e300, "9 223 372 036 854 775 807"},
      {-1e300, "-9 223 372 036 854 775 808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_amount(value), text) << value;
}

// The shortest digits that read back as the same double: 0.1 + 0.2 needs seventeen of them. Small
// values are written out without an exponent.
TEST(QuantityText, WholeNumbersPlainFractionsShortest) {
  const std::pair<double, const char*> cases[] = {
      {3, "3"},
      {0.5, "0.5"},
      {0.25, "0.25"},
      {1.5, "1.5"},
      {0, "0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {-2, "-2"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(quantity_text(value), text) << value;
}

TEST(CleanText, CollapsesEveryKindOfUnicodeSpace) {
  EXPECT_EQ(clean_text("  a \t\n b\u00A0\u2003c\u3000 "), "a b c");
  EXPECT_EQ(clean_text(" \u2028 "), "");
  EXPECT_EQ(trim_text(" \u00A0pos 58\t"), "pos 58");
}

// A word longer than the width starts on a fresh line and is cut there. With width 4, "abcdefghij"
// leaves "ij", and "cd" moves on because "ij cd" would take 5.
TEST(WrapText, FillsGreedilyAndCutsLongWordsByCharacters) {
  struct Case {
    const char* text;
    std::size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 8, {""}},
      {"   ", 8, {""}},
      {"Atirgul x3", 24, {"Atirgul x3"}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"aaa  bbb\tccc", 8, {"aaa bbb", "ccc"}},
      {"ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
      {"abcdefgh", 4, {"abcd", "efgh"}},
      // Counted in characters, not bytes: eight Cyrillic letters fit in 8.
      {"Ромашкиъ Роза", 8, {"Ромашкиъ", "Роза"}},
      {"Хризантема", 4, {"Хриз", "анте", "ма"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
}

TEST(Ibm866, CyrillicMapsToCodePageAndTheRestBecomesReferences) {
  const std::pair<const char*, Bytes> cases[] = {
      {"Hello, 1!", ascii("Hello, 1!")},
      {"Спасибо за покупку", hex("91 AF A0 E1 A8 A1 AE 20 A7 A0 20 AF AE AA E3 AF AA E3")},
      {"ЁёАЯая№", hex("F0 F1 80 9F A0 EF FC")},
      {"─│┼█\u00A0", hex("C4 B3 C5 DB FF")},
      // Cyrillic Ghe with stroke (Uzbek) is not in the code page.
      {"\u0492", ascii("&#1170;")},
      {"5€", ascii("5&#8364;")},
      {"\U0001F337", ascii("&#127799;")},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(encode_ibm866(text), bytes) << text;
}

TEST(Ibm866, ExactlyOneCharacterForEachHighByte) {
  // The upper half of the code page is a one-to-one map of 128 characters.
  std::vector<int> hits(256, 0);
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    auto enc = encode_ibm866(u32_to_utf8(std::u32string(1, c)));
    // A character outside the code page becomes a reference of several bytes, so a single byte
    // means a real mapping.
    if (enc.size() == 1) ++hits[enc[0]];
  }
  for (int b = 0x80; b <= 0xFF; ++b) EXPECT_EQ(hits[b], 1) << std::hex << b;
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters) {
  // The literal is split because b is a hex digit and would otherwise extend the \xAF escape. Each
  // of the two bad bytes gets its own replacement mark.
  EXPECT_EQ(utf8_to_u32("a\xC0\xAF"
                        "b"),
            U"a\uFFFD\uFFFDb");
  EXPECT_EQ(utf8_to_u32("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // a surrogate
  EXPECT_EQ(utf8_to_u32("\xE2\x82"), U"\uFFFD\uFFFD");            // cut short
  // Five letters of two bytes each: a byte count would give 10.
  EXPECT_EQ(char_count("Ғўзал"), 5u);
}

}  // namespace
}  // namespace verbix::printing
