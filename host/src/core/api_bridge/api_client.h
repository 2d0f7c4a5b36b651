// The host's one client for backend requests: the attempt loop (retries with
// jittered back-off for reads) over the bridge's transport, which keeps its
// connections open between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "common/args.h"
#include "core/api_bridge/http_transport.h"
#include "core/app_config.h"

namespace verbix::api_bridge {

using SleepFunction = std::function<void(std::chrono::milliseconds)>;
using JitterSource = std::function<std::uint64_t()>;

struct ApiClientOptions {
  // Waits between attempts; empty: really waits. Tests record instead.
  SleepFunction sleep;
  // Sub-second nanoseconds for the back-off jitter; empty: the wall clock.
  JitterSource jitter;
  std::string production_host = std::string(config::kProductionApiHost);
  std::uint64_t max_answer_bytes = kMaxAnswerBytes;
};

class ApiClient {
 public:
  explicit ApiClient(ApiClientOptions options = {});

  // The result record for any response, or the transport's message once the
  // attempts are used up.
  std::expected<json, std::string> send(const ApiRequest& request);

 private:
  HttpTransport transport_;
  SleepFunction sleep_;
  JitterSource jitter_;
};

}  // namespace verbix::api_bridge
