// The latest snapshot the POS window published, kept for the life of the
// process so a display window opened later can read it.
#pragma once

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/args.h"

namespace verbix::customer_display {

inline constexpr std::string_view kStateUnavailableError = "customer display state unavailable";

class CustomerDisplayState {
 public:
  // Replaces the stored snapshot.
  std::expected<void, std::string> publish(const json& snapshot);
  // A copy of the stored snapshot, or null when nothing was published yet.
  std::expected<json, std::string> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::optional<json> snapshot_;
};

}  // namespace verbix::customer_display
