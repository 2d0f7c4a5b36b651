/*
 * Checks the UUID text for fixed bytes, where the result is exact, and then for random ones, where
 * only the shape and the lack of repeats can be tested.
 */
#include "common/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace verbix {
namespace {

TEST(Uuid, VersionAndVariantBitsAreSetOverWhateverTheRandomBytesSay) {
  struct Case {
    std::array<std::uint8_t, 16> random;
    const char* text;
  };
  // All zeros show the bits that get set, all ones the bits that get cleared: the version digit is
  // 4 both times, and the variant digit goes from 8 to b.
  for (const Case& c : {
           Case{{}, "00000000-0000-4000-8000-000000000000"},
           Case{{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                 0xff, 0xff},
                "ffffffff-ffff-4fff-bfff-ffffffffffff"},
           Case{{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab,
                 0xcd, 0xef},
                "01234567-89ab-4def-8123-456789abcdef"},
       }) {
    EXPECT_EQ(uuid_v4_text(c.random), c.text);
  }

  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so 64 entries mean that no two ids were equal.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace verbix
