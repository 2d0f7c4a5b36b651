// Time as the backend sees it: an injectable clock, and UTC ISO 8601 text on
// the wire and in the store ("2026-12-15T06:42:41.123Z").
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace verbix::backend {

using TimePoint = std::chrono::system_clock::time_point;
// The one source of "now" for handlers; tests pass a fixed or stepping clock.
using Clock = std::function<TimePoint()>;

Clock system_clock();

// Milliseconds, always with the "Z".
std::string iso8601(TimePoint time);
// Accepts "YYYY-MM-DDTHH:MM:SS[.fff][Z|±HH:MM]" and a bare date "YYYY-MM-DD"
// (midnight UTC); nullopt for anything else.
std::optional<TimePoint> parse_iso8601(std::string_view text);

}  // namespace verbix::backend
