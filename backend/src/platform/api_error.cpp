/*
 * Builds refusals and renders them as JSON. The factories fix the HTTP status and fill in code and
 * text, with() adds further fields to a refusal under construction, and body() merges it all into
 * the object sent to the client; the status is not part of that object.
 */
#include "platform/api_error.h"

namespace verbix::backend {

json ApiError::body() const {
  json out = json::object();
  out["error"] = message;
  out["code"] = code;
  // Extras are written last, so one named "error" or "code" would replace the standard field.
  for (const auto& [key, value] : extra.items()) out[key] = value;
  return out;
}

// Callable on a temporary, for chaining after a factory. It returns a reference to that same
// object, so the result must be stored by value or returned before the expression ends.
ApiError&& ApiError::with(std::string key, json value) && {
  extra[std::move(key)] = std::move(value);
  return std::move(*this);
}

ApiError ApiError::bad_request(std::string message, std::string code) {
  return {400, std::move(code), std::move(message)};
}

ApiError ApiError::not_found(std::string message, std::string code) {
  return {404, std::move(code), std::move(message)};
}

// The code comes first here, unlike in bad_request and not_found; both are strings, so swapped
// arguments still compile.
ApiError ApiError::conflict(std::string code, std::string message) {
  return {409, std::move(code), std::move(message)};
}

ApiError ApiError::forbidden(std::string code, std::string message) {
  return {403, std::move(code), std::move(message)};
}

ApiError ApiError::unprocessable(std::string code, std::string message) {
  return {422, std::move(code), std::move(message)};
}

ApiError ApiError::session_required() {
  return {401, "POS_SESSION_REQUIRED", "Сессия кассы истекла. Войдите снова."};
}

ApiError ApiError::approval_required(std::string permission, std::vector<std::string> permissions,
                                     std::string request_hash) {
  ApiError error{403, "ADMIN_APPROVAL_REQUIRED", "Нужно подтверждение администратора"};
  error.extra["permission"] = std::move(permission);
  error.extra["permissions"] = std::move(permissions);
  error.extra["requestHash"] = std::move(request_hash);
  return error;
}

ApiError ApiError::busy() {
  return {503, "SERVER_BUSY", "Сервер перегружен. Повторите через несколько секунд."};
}

}  // namespace verbix::backend
