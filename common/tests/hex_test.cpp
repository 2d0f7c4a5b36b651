/*
 * Runs a table of texts through decoding and, where that succeeds, encodes the bytes again.
 * Upper-case input therefore comes back in lower case.
 */
#include "common/hex.h"

#include <gtest/gtest.h>

namespace verbix {
namespace {

TEST(Hex, EncodesAndDecodesBothWays) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    std::string_view text;
    std::optional<Bytes> bytes;  // nothing: refused
    std::string_view encoded;    // lower-case, what encoding `bytes` gives
  };
  // "-1" and " 0" have an even length, so they are refused for their characters; a lenient number
  // parser would take the sign or the blank.
  for (const Case& c : {
           Case{"", Bytes{}, ""},
           Case{"00ff7a", Bytes{0x00, 0xff, 0x7a}, "00ff7a"},
           Case{"00FF7A", Bytes{0x00, 0xff, 0x7a}, "00ff7a"},
           Case{"aB", Bytes{0xab}, "ab"},
           Case{"abc", std::nullopt, ""},
           Case{"0g", std::nullopt, ""},
           Case{"-1", std::nullopt, ""},
           Case{" 0", std::nullopt, ""},
       }) {
    SCOPED_TRACE(c.text);
    auto bytes = hex_decode(c.text);
    EXPECT_EQ(bytes, c.bytes);
    if (bytes) {
      EXPECT_EQ(hex_encode(*bytes), c.encoded);
    }
  }
  // 0x0f checks that a leading zero digit is kept.
  const Bytes all = {0x0f, 0xa0, 0xc3};
  EXPECT_EQ(hex_encode(all, HexCase::kUpper), "0FA0C3");
  EXPECT_EQ(hex_value('f'), 15);
  EXPECT_EQ(hex_value('G'), -1);
}

}  // namespace
}  // namespace verbix
