// A refusal a handler returns instead of a result: the HTTP status, the
// machine `code` the till acts on, the Russian `error` text it shows as is,
// and any extra fields some refusals carry (the approval retry reads
// `permission`, `permissions` and `requestHash`; a conflicting replay carries
// the stored record). No handler builds an error body by hand.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "common/json.h"

namespace verbix::backend {

struct ApiError {
  int status = 400;
  std::string code;
  std::string message;
  json extra = json::object();  // merged into the body beside `error` and `code`

  // The body every error answer carries: {"error": ..., "code": ..., extra...}.
  json body() const;

  ApiError&& with(std::string key, json value) &&;

  static ApiError bad_request(std::string message, std::string code = "BAD_REQUEST");
  static ApiError not_found(std::string message, std::string code = "NOT_FOUND");
  static ApiError conflict(std::string code, std::string message);
  static ApiError forbidden(std::string code, std::string message);
  static ApiError unprocessable(std::string code, std::string message);
  // 401 "POS_SESSION_REQUIRED": no token, or one nobody issued.
  static ApiError session_required();
  // 403 "ADMIN_APPROVAL_REQUIRED" with what the till needs to ask and retry.
  static ApiError approval_required(std::string permission, std::vector<std::string> permissions,
                                    std::string request_hash);
  // 503: the store is too busy to take the request now; the till retries.
  static ApiError busy();
};

// What a helper answers: its result, or the refusal to answer with. A check
// that has no result of its own is a Checked<>; the caller passes a refusal on
// with VERBIX_TRY_VOID (common/try.h).
template <class T = void>
using Checked = std::expected<T, ApiError>;

}  // namespace verbix::backend
