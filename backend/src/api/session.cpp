/*
 * Cuts the token out of the header as a view into the caller's text, so that text must outlive the
 * result.
 */
#include "api/session.h"

#include "common/text.h"

namespace verbix::backend {

std::optional<std::string_view> bearer_token(std::string_view authorization) {
  std::string_view value = trim(authorization);
  constexpr std::string_view kScheme = "bearer";
  // A blank must follow the scheme, so "bearerabc" is refused.
  if (value.size() <= kScheme.size() || !iequals_ascii(value.substr(0, kScheme.size()), kScheme) ||
      (value[kScheme.size()] != ' ' && value[kScheme.size()] != '\t')) {
    return std::nullopt;
  }
  std::string_view token = trim(value.substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace verbix::backend
