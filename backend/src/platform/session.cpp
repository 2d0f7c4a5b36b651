/*
 * Turns a bearer token into the till's session, or into the API error the request is answered
 * with. Both resolvers pass the store's lookup through answer, so a refusal reads the same
 * whichever lookup made it.
 */
#include "platform/session.h"

#include "common/text.h"
#include "store/commands_repository.h"
#include "store/sessions.h"

namespace verbix::backend {
namespace {

ApiError refusal_error(store::SessionRefusal refusal) {
  switch (refusal) {
    case store::SessionRefusal::kExpired:
      return ApiError{401, "POS_SESSION_EXPIRED", "Сессия кассы истекла. Войдите снова."};
    case store::SessionRefusal::kAccountDisabled:
      return ApiError::forbidden("POS_ACCESS_DENIED",
                                 "Учётная запись отключена. Обратитесь к администратору.");
    // An unknown token leaves the switch for the general session-required answer.
    case store::SessionRefusal::kUnknown: break;
  }
  return ApiError::session_required();
}

template <typename Lookup>
std::expected<Session, ApiError> answer(Lookup found) {
  if (!found) return std::unexpected(refusal_error(found.error()));
  return *found;
}

}  // namespace

std::expected<Session, ApiError> resolve_session(store::Db& db, std::string_view token,
                                                 TimePoint now) {
  return answer(store::resolve_session(db, token, now));
}

std::expected<Session, ApiError> resolve_command_session(store::Db& db, std::string_view token,
                                                         TimePoint now) {
  return answer(store::resolve_command_session(db, token, now));
}

// The result is a view into authorization, so that text must outlive it.
std::optional<std::string_view> bearer_token(std::string_view authorization) {
  std::string_view value = trim(authorization);
  constexpr std::string_view kScheme = "bearer";
  // The size test comes first so that value[6] exists. "Bearer abc" has a space there and yields
  // "abc"; "Bearerabc" has an 'a' and is refused.
  if (value.size() <= kScheme.size() || !iequals_ascii(value.substr(0, kScheme.size()), kScheme) ||
      (value[kScheme.size()] != ' ' && value[kScheme.size()] != '\t')) {
    return std::nullopt;
  }
  std::string_view token = trim(value.substr(kScheme.size()));
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace verbix::backend
