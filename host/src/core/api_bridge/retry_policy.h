// How often and how long a request is tried: reads (GET) are repeated on
// transport errors and on statuses that say "try again", writes never, since
// a repeated POST could ring up a sale twice.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace verbix::api_bridge {

struct AttemptPolicy {
  int attempts = 1;
  std::chrono::milliseconds time_limit{30000};  // per attempt, connect to last body byte
};

// `method` is already upper-cased and admitted.
AttemptPolicy attempt_policy(std::string_view method);

// 408, 425, 429, 502, 503, 504: worth another try of a read.
bool retryable_status(long status);

// The wait before attempt `attempt` (2 or later), jittered by the sub-second
// nanoseconds of the wall clock.
std::chrono::milliseconds backoff_delay(int attempt, std::uint64_t subsec_nanos);

// Sub-second nanoseconds of the wall clock now; 0 before 1970.
std::uint64_t wall_clock_subsec_nanos();

}  // namespace verbix::api_bridge
