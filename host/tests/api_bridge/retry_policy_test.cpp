/*
 * Pins the retry rules: how many attempts a method gets and how long each may take, which statuses
 * are worth repeating, and how long to wait in between. The delay is a pure function of attempt
 * number and seed, so exact values can be checked.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/api_bridge/retry_policy.h"

namespace verbix::api_bridge {
namespace {

using std::chrono::milliseconds;

TEST(AttemptPolicy, ReadsRetryWritesDoNot) {
  EXPECT_EQ(attempt_policy("GET").attempts, 3);
  EXPECT_EQ(attempt_policy("GET").time_limit, milliseconds(12000));
  for (const char* m : {"POST", "PUT", "PATCH", "DELETE"}) {
    EXPECT_EQ(attempt_policy(m).attempts, 1) << m;
    EXPECT_EQ(attempt_policy(m).time_limit, milliseconds(30000)) << m;
  }
}

TEST(AttemptPolicy, RetryableStatusesExactly) {
  std::set<long> retryable;
  // Sweeping the whole range also catches a status wrongly marked as retryable.
  for (long s = 100; s < 600; ++s)
    if (retryable_status(s)) retryable.insert(s);
  EXPECT_EQ(retryable, (std::set<long>{408, 425, 429, 502, 503, 504}));
}

TEST(Backoff, KnownValues) {
  // Reference values computed separately from the formula
  // u = (((n-1 + s*6364136223846793005) mod 2^64) >> 33) % 1000 / 1000.
  EXPECT_EQ(backoff_delay(2, 0), milliseconds(60));
  // With seed 0 the shift by 33 leaves u = 0, so attempts 2 and 3 give the low ends of their
  // ranges, 60 and 120.
  EXPECT_EQ(backoff_delay(3, 0), milliseconds(120));
  EXPECT_EQ(backoff_delay(2, 123456789), milliseconds(138));
  EXPECT_EQ(backoff_delay(3, 999999999), milliseconds(227));
  EXPECT_EQ(backoff_delay(5, 42), milliseconds(1070));
}

TEST(Backoff, RangesGrowthAndCap) {
  // The upper bound doubles from 200 at attempt 2 to 3200 at attempt 6; the next doubling would be
  // 6400, so 4000 caps it.
  struct Case {
    int attempt;
    long lo, hi;
  } cases[] = {{2, 60, 200},   {3, 120, 400},   {4, 240, 800},
               {6, 960, 3200}, {7, 1200, 4000}, {30, 1200, 4000}};
  for (const auto& c : cases) {
    std::set<long> seen;
    for (std::uint64_t s = 0; s < 1000000000; s += 7654321) {
      long d = backoff_delay(c.attempt, s).count();
      EXPECT_GE(d, c.lo) << c.attempt << " " << s;
      EXPECT_LE(d, c.hi) << c.attempt << " " << s;
      seen.insert(d);
    }
    EXPECT_GT(seen.size(), 20u) << "no jitter for attempt " << c.attempt;
  }
}

TEST(Backoff, WallClockNanosAreSubSecond) {
  for (int i = 0; i < 100; ++i) EXPECT_LT(wall_clock_subsec_nanos(), 1000000000u);
}

}  // namespace
}  // namespace verbix::api_bridge
