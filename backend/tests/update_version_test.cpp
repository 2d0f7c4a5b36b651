/*
 * Pins down which texts parse as versions and how parsed versions are ordered.
 */
#include "rules/update_version.h"

#include <gtest/gtest.h>

namespace verbix::backend {
namespace {

TEST(UpdateVersion, ComparesDottedNumbersPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Missing parts count as zero, so 1.2 equals 1.2.0, and leading zeros do not matter. The last
  // case is the largest unsigned 64-bit number, which must still parse.
  for (const Case& c :
       {Case{"1.1.58", "1.1.57", 1}, Case{"1.1.57", "1.1.58", -1},
        Case{"1.10.0", "1.9.9", 1},  // numeric, not text order
        Case{"2.0", "1.99.99", 1}, Case{"1.2", "1.2.0", 0}, Case{"1.2.0.1", "1.2", 1},
        Case{"01.2", "1.2", 0}, Case{"18446744073709551615", "1", 1}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    auto a = parse_version(c.a);
    auto b = parse_version(c.b);
    ASSERT_TRUE(a && b);
    int result = compare_versions(*a, *b);
    // Reduces the result to -1, 0 or 1, so compare_versions may return any magnitude.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

TEST(UpdateVersion, RefusesWhatIsNotADottedNumber) {
  for (const char* text : {"", ".", "1.", ".1", "1..2", "v1.2", "1.2-beta", "1.-2", "+1", " 1",
                           "1.2.3.4.5.6.7.8.9", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_version(text).has_value());
  }
}

}  // namespace
}  // namespace verbix::backend
