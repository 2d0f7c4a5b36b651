#include "core/customer_display/display_state.h"

#include <exception>

namespace verbix::customer_display {

// The lock is held only for the copy. A copy that fails (out of memory) leaves
// the previous snapshot in place and fails the call with the state message.
std::expected<void, std::string> CustomerDisplayState::publish(const json& snapshot) {
  try {
    json copy = snapshot;
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(copy);
    return {};
  } catch (const std::exception&) {
    return std::unexpected(std::string(kStateUnavailableError));
  }
}

std::expected<json, std::string> CustomerDisplayState::snapshot() const {
  try {
    std::lock_guard lock(mutex_);
    return snapshot_ ? *snapshot_ : json(nullptr);
  } catch (const std::exception&) {
    return std::unexpected(std::string(kStateUnavailableError));
  }
}

}  // namespace verbix::customer_display
