/*
 * Reads the session token from a request's authorization header and builds the 401 reply for a
 * till with no valid session.
 */
#include "api/bearer.h"

#include <strings.h>

#include "http/responses.h"

namespace verbix::backend {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> bearer_token(const Request& request) {
  std::string_view value = trim(request.header("authorization"));
  constexpr std::string_view kScheme = "bearer";
  // The length test comes first, so the comparison and the look at the next character stay inside
  // the header. "Bearerabc" is refused for want of a separator.
  if (value.size() <= kScheme.size() ||
      strncasecmp(value.data(), kScheme.data(), kScheme.size()) != 0 ||
      (value[kScheme.size()] != ' ' && value[kScheme.size()] != '\t')) {
    return std::nullopt;
  }
  std::string_view token = trim(value.substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

Response session_required() {
  return json_error(401, "Сессия кассы истекла. Войдите снова.", "POS_SESSION_REQUIRED");
}

}  // namespace verbix::backend
