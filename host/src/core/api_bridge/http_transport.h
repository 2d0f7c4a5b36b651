// The API bridge's way onto the shared HTTP client: one attempt of an admitted
// request within its time limit. Redirects are followed hop by hop, each hop
// admitted like the page's own request, and the page's credentials stay
// behind when a hop leaves the origin. Answers are capped in size.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "common/curl/client.h"
#include "core/api_bridge/headers.h"
#include "core/api_bridge/url.h"

namespace verbix::api_bridge {

// An admitted request: URL (as Url::request_url gives it) and method checked,
// headers filtered.
using ApiRequest = curl::Request;

using RawResponse = curl::Response;

struct AttemptError {
  std::string message;
  bool retryable;  // whether a read may try again
};

// Far above any answer of the backend (a full catalogue is a few MiB), low
// enough that a runaway answer cannot take the till's memory.
inline constexpr std::uint64_t kMaxAnswerBytes = 64ull << 20;
inline constexpr int kMaxRedirects = 10;

// "Ответ сервера больше 64 МиБ, запрос прерван".
std::string answer_too_large(std::uint64_t limit);

class HttpTransport {
 public:
  HttpTransport(std::string production_host, std::uint64_t max_answer_bytes);

  // A response of any status, or why the attempt failed.
  std::expected<RawResponse, AttemptError> attempt(const ApiRequest& request,
                                                   std::chrono::milliseconds time_limit);

 private:
  curl::Client client_;
  std::string production_host_;
  std::uint64_t max_answer_bytes_;
};

}  // namespace verbix::api_bridge
