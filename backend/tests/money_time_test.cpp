// Money to exact integers and time to and from ISO 8601, as tables of cases.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/money.h"

namespace verbix::backend {
namespace {

TEST(Money, AmountsBecomeExactIntegersOfTheSmallestUnit) {
  struct Case {
    json amount;
    int scale;
    std::optional<std::int64_t> minor;
  };
  // Scale is the number of decimals kept. In binary 0.29 times 100 comes out just under 29, so
  // cutting off the fraction would give 28. Numeric text is accepted, while other text, null and
  // amounts too large for 64 bits give no value.
  for (const Case& c : {
           Case{12500, 0, 12500},
           Case{0.29, 2, 29},
           Case{12.35, 2, 1235},
           Case{0.125, 2, 13},  // halves round away from zero
           Case{-0.125, 2, -13},
           Case{99.5, 0, 100},
           Case{99.49, 0, 99},
           Case{1e15, 0, 1000000000000000},
           Case{"12.5", 2, 1250},
           Case{"abc", 2, std::nullopt},
           Case{1e300, 0, std::nullopt},
           Case{nullptr, 0, std::nullopt},
       }) {
    SCOPED_TRACE(c.amount.dump() + " at scale " + std::to_string(c.scale));
    EXPECT_EQ(to_minor(c.amount, c.scale), c.minor);
  }
  EXPECT_EQ(currency_scale("UZS"), 0);
  EXPECT_EQ(currency_scale("USD"), 2);
  // The way back divides by the same power of ten: 1235 at scale 2 is 12.35.
  EXPECT_EQ(minor_to_json(1235, 2), json(12.35));
  EXPECT_EQ(minor_to_json(12500, 0), json(12500));
}

TEST(Time, WrittenInUtcWithMillisecondsAndReadBackFromCommonForms) {
  using namespace std::chrono;
  TimePoint t = sys_days{2026y / December / 15} + 6h + 42min + 41s + 123ms;
  EXPECT_EQ(iso8601(t), "2026-12-15T06:42:41.123Z");
  struct Case {
    const char* text;
    std::optional<TimePoint> time;
  };
  // 11:42:41 at +05:00 is five hours ahead of UTC, so it is the same instant as 06:42:41Z. Digits
  // past the milliseconds are kept, and a bare date means midnight UTC. 30 February is rejected,
  // not rolled over into March.
  for (const Case& c : {
           Case{"2026-12-15T06:42:41.123Z", t},
           Case{"2026-12-15T11:42:41.123+05:00", t},
           Case{"2026-12-15T06:42:41.123456Z", t + 456us},
           Case{"2026-12-15", sys_days{2026y / December / 15}},
           Case{"2026-02-30", std::nullopt},
           Case{"2026-12-15T25:00:00Z", std::nullopt},
           Case{"yesterday", std::nullopt},
           Case{"2026-12-15T06:42:41.Z", std::nullopt},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_iso8601(c.text), c.time);
  }
}

}  // namespace
}  // namespace verbix::backend
