#include "core/api_bridge/api_client.h"

#include <algorithm>
#include <thread>

#include "core/api_bridge/admission.h"
#include "core/api_bridge/response.h"
#include "core/api_bridge/retry_policy.h"

namespace verbix::api_bridge {
namespace {

constexpr int kMaxRedirects = 10;

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void drop_header(HeaderList& headers, std::string_view name) {
  std::erase_if(headers, [&](const auto& h) { return h.first == name; });
}

}  // namespace

ApiClient::ApiClient()
    : ApiClient([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }) {}

ApiClient::ApiClient(SleepFunction sleep, JitterSource jitter, std::string production_host)
    : sleep_(std::move(sleep)),
      jitter_(jitter ? std::move(jitter) : JitterSource(wall_clock_subsec_nanos)),
      production_host_(std::move(production_host)) {}

std::expected<RawResponse, ApiClient::AttemptError> ApiClient::attempt(
    const ApiRequest& first, std::chrono::milliseconds time_limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + time_limit;
  std::optional<ApiRequest> redirected;  // the request as redirects have changed it
  for (int hop = 0;; ++hop) {
    const ApiRequest& request = redirected ? *redirected : first;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto response =
        transport_.send({request.method, request.url.request_url(), request.headers,
                         request.method == "GET" || !request.body ? nullptr : &*request.body},
                        std::max(left, std::chrono::milliseconds(1)));
    if (!response) return std::unexpected(AttemptError{std::move(response.error()), true});
    if (!is_redirect(response->status) || !response->redirect_url) return std::move(*response);
    if (hop == kMaxRedirects)
      return std::unexpected(AttemptError{
          "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed", false});

    // A redirect must not lead the request anywhere the page could not send it.
    auto next = parse_url(*response->redirect_url);
    if (!next || !destination_allowed(*next, production_host_))
      return std::unexpected(AttemptError{std::string(kUrlNotAllowed), false});
    ApiRequest following = request;
    if (next->origin() != following.url.origin()) {
      drop_header(following.headers, "authorization");
      drop_header(following.headers, "x-verbix-admin-approval");
    }
    long status = response->status;
    if ((status == 303 && following.method != "GET") ||
        ((status == 301 || status == 302) && following.method == "POST")) {
      following.method = "GET";
      following.body.reset();
      drop_header(following.headers, "content-type");
    }
    following.url = std::move(*next);
    redirected = std::move(following);
  }
}

std::expected<json, std::string> ApiClient::send(const ApiRequest& request) {
  const AttemptPolicy policy = attempt_policy(request.method);
  for (int n = 1;; ++n) {
    if (n >= 2) sleep_(backoff_delay(n, jitter_()));
    bool last = n >= policy.attempts;
    auto response = attempt(request, policy.time_limit);
    if (!response) {
      if (last || !response.error().retryable) return std::unexpected(response.error().message);
      continue;
    }
    if (!last && retryable_status(response->status)) continue;
    return api_result(*response);
  }
}

}  // namespace verbix::api_bridge
