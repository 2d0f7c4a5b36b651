/*
 * Runs a request through the transport until an attempt gives a final answer or the policy's
 * attempts are used up. The method picks the policy, and the same unchanged request goes out each
 * time.
 */
#include "core/api_bridge/api_client.h"

#include <thread>

#include "core/api_bridge/response.h"
#include "core/api_bridge/retry_policy.h"

namespace verbix::api_bridge {

ApiClient::ApiClient(ApiClientOptions options)
    : transport_(std::move(options.production_host), options.max_answer_bytes),
      sleep_(options.sleep ? std::move(options.sleep)
                           : SleepFunction([](std::chrono::milliseconds d) {
                               std::this_thread::sleep_for(d);
                             })),
      jitter_(options.jitter ? std::move(options.jitter) : JitterSource(wall_clock_subsec_nanos)) {}

std::expected<json, std::string> ApiClient::send(const ApiRequest& request) {
  const AttemptPolicy policy = attempt_policy(request.method);
  for (int n = 1;; ++n) {
    if (n >= 2) sleep_(backoff_delay(n, jitter_()));
    bool last = n >= policy.attempts;
    auto response = transport_.attempt(request, policy.time_limit);
    // A write has one attempt, so last is already true and its error is returned whatever
    // retryable says.
    if (!response) {
      if (last || !response.error().retryable) return std::unexpected(response.error().message);
      continue;
    }
    // On the last attempt even a 503 goes to the page as a normal result record.
    if (!last && retryable_status(response->status)) continue;
    return api_result(*response);
  }
}

}  // namespace verbix::api_bridge
