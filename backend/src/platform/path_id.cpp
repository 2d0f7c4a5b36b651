/*
 * Parses a path segment as a positive id, with an overload that turns a failed parse into a 404.
 */
#include "platform/path_id.h"

#include <charconv>

namespace verbix::backend {

std::optional<std::int64_t> path_id(const Call& call, const std::string& name) {
  const std::string& text = call.param(name);
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  bool digits_only = !text.empty() && text.front() != '-' && text.front() != '+';
  // from_chars stops at the first non-digit, so "12a" parses as 12 but leaves `end` short of the
  // text; overflow sets `error`.
  if (error != std::errc() || end != text.data() + text.size() || !digits_only || id <= 0) {
    return std::nullopt;
  }
  return id;
}

Checked<std::int64_t> path_id(const Call& call, const std::string& name,
                              std::string what_is_missing) {
  if (auto id = path_id(call, name)) return *id;
  return std::unexpected(ApiError::not_found(std::move(what_is_missing)));
}

}  // namespace verbix::backend
