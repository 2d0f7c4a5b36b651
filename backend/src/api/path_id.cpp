/*
 * Reads a positive id from a route parameter and answers anything else with the caller's not-found
 * error.
 */
#include "api/path_id.h"

#include <charconv>

namespace verbix::backend {

Checked<std::int64_t> path_id(const Call& call, const std::string& name,
                              std::string what_is_missing) {
  const std::string& text = call.param(name);
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // from_chars accepts a minus sign, hence the separate check. "12a" stops early, and a number too
  // large for 64 bits sets error.
  bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  if (error != std::errc() || end != text.data() + text.size() || !digits_only || id <= 0) {
    return std::unexpected(ApiError::not_found(std::move(what_is_missing)));
  }
  return id;
}

}  // namespace verbix::backend
