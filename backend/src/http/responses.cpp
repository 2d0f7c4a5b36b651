/*
 * Builds the standard answers. Errors pass through json_error and json_response, so they share one
 * shape: an object with a readable text under "error" and a fixed word under "code".
 */
#include "http/responses.h"

namespace verbix::backend {

Response json_response(const json& value, int status) {
  Response response;
  response.status = status;
  response.set_header("Content-Type", kJsonContentType);
  // Replace rather than throw on invalid UTF-8 that slipped into stored text.
  response.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return response;
}

Response json_error(int status, std::string message, std::string code) {
  json body = json::object();
  body["error"] = std::move(message);
  body["code"] = std::move(code);
  return json_response(body, status);
}

// A 204 answer has no body, so this bypasses json_response and sets no content type.
Response no_content() {
  Response response;
  response.status = 204;
  return response;
}

Response not_found() {
  return json_error(404, "Не найдено", "NOT_FOUND");
}

Response method_not_allowed(const std::string& allow) {
  Response response = json_error(405, "Метод не поддерживается", "METHOD_NOT_ALLOWED");
  // HTTP requires a 405 to list the methods the path does accept.
  response.set_header("Allow", allow);
  return response;
}

Response bad_json() {
  return json_error(400, "Некорректный JSON в теле запроса", "BAD_JSON");
}

Response internal_error() {
  return json_error(500, "Внутренняя ошибка сервера", "INTERNAL");
}

}  // namespace verbix::backend
