// The host's one client for backend requests: the attempt loop (retries with
// jittered back-off for reads), redirects checked hop by hop against the same
// admission rules, and the shared transport with its open connections.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "common/args.h"
#include "core/api_bridge/headers.h"
#include "core/api_bridge/http_transport.h"
#include "core/api_bridge/url.h"
#include "core/app_config.h"

namespace verbix::api_bridge {

// An admitted request: URL and method checked, headers filtered.
struct ApiRequest {
  Url url;
  std::string method;
  HeaderList headers;
  std::optional<std::string> body;  // never sent with GET
};

using SleepFunction = std::function<void(std::chrono::milliseconds)>;
using JitterSource = std::function<std::uint64_t()>;

class ApiClient {
 public:
  // Waits for real; jitter from the wall clock.
  ApiClient();
  // Tests wait with `sleep` (recording the waits instead of taking them) and
  // may fix the jitter.
  explicit ApiClient(SleepFunction sleep, JitterSource jitter = {},
                     std::string production_host = std::string(config::kProductionApiHost));

  // The result record for any response, or the transport's message once the
  // attempts are used up.
  std::expected<json, std::string> send(const ApiRequest& request);

 private:
  struct AttemptError {
    std::string message;
    bool retryable;
  };
  std::expected<RawResponse, AttemptError> attempt(const ApiRequest& request,
                                                   std::chrono::milliseconds time_limit);

  HttpTransport transport_;
  SleepFunction sleep_;
  JitterSource jitter_;
  std::string production_host_;
};

}  // namespace verbix::api_bridge
