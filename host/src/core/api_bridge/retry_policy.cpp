/*
 * Holds the retry numbers used by ApiClient::send: attempts and time limit by method, the statuses
 * that merit another try, and the wait between tries. A wait is a varying share of a base that
 * doubles per attempt up to a cap.
 */
#include "core/api_bridge/retry_policy.h"

#include <algorithm>
#include <cmath>

namespace verbix::api_bridge {

AttemptPolicy attempt_policy(std::string_view method) {
  if (method == "GET") return {3, std::chrono::milliseconds(12000)};
  return {1, std::chrono::milliseconds(30000)};
}

bool retryable_status(long status) {
  switch (status) {
    case 408:
    case 425:
    case 429:
    case 502:
    case 503:
    case 504: return true;
    default: return false;
  }
}

std::chrono::milliseconds backoff_delay(int attempt, std::uint64_t subsec_nanos) {
  int exponent = std::max(attempt - 2, 0);
  double base =
      exponent >= 5 ? 8000.0 : std::min(400.0 * static_cast<double>(1 << exponent), 8000.0);
  // Unsigned arithmetic wraps modulo 2^64, as the jitter formula wants.
  std::uint64_t mixed =
      static_cast<std::uint64_t>(attempt - 1) + subsec_nanos * 6364136223846793005ull;
  double u = static_cast<double>((mixed >> 33) % 1000) / 1000.0;
  // The factor runs from 0.15 to just under 0.5, so attempt 2 (base 400) waits 60 to 200 ms and
  // attempt 3 (base 800) waits 120 to 400 ms.
  return std::chrono::milliseconds(std::llround((0.15 + 0.35 * u) * base));
}

std::uint64_t wall_clock_subsec_nanos() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return static_cast<std::uint64_t>(nanos % 1000000000);
}

}  // namespace verbix::api_bridge
