/*
 * Makes one attempt through the shared curl client and sorts its failures into final and retryable
 * ones for ApiClient::send. The check passed to fetch examines a redirect's next request, can
 * refuse it, and edits it in place: its URL is normalised and, on a change of origin, its
 * credentials are removed.
 */
#include "core/api_bridge/http_transport.h"

#include <algorithm>

#include "common/text.h"
#include "core/api_bridge/admission.h"

namespace verbix::api_bridge {
namespace {

// Headers that carry the page's authority; they go to the page's origin only.
void drop_credentials(curl::HeaderList& headers) {
  // Exact comparison is enough because filter_request_headers has lower-cased the names.
  std::erase_if(headers, [](const auto& h) {
    return h.first == "authorization" || h.first == "x-verbix-admin-approval";
  });
}

}  // namespace

std::string answer_too_large(std::uint64_t limit) {
  return "Ответ сервера больше " + byte_size_text(limit) + ", запрос прерван";
}

HttpTransport::HttpTransport(std::string production_host, std::uint64_t max_answer_bytes)
    : production_host_(std::move(production_host)), max_answer_bytes_(max_answer_bytes) {}

std::expected<RawResponse, AttemptError> HttpTransport::attempt(
    const ApiRequest& request, std::chrono::milliseconds time_limit) {
  curl::Limits limits{.time_limit = time_limit,
                      .max_body_bytes = max_answer_bytes_,
                      .max_redirects = kMaxRedirects};
  // A redirect must not lead the request anywhere the page could not send it.
  auto check = [this](const curl::Request& from,
                      curl::Request& to) -> std::expected<void, std::string> {
    auto next = parse_url(to.url);
    if (!next || !destination_allowed(*next, production_host_))
      return std::unexpected(std::string(kUrlNotAllowed));
    auto previous = parse_url(from.url);
    // Origins differ by scheme, host or port, so a hop from https to http on one host also loses
    // the credentials; an unreadable previous URL counts as a change.
    if (!previous || previous->origin() != next->origin()) drop_credentials(to.headers);
    to.url = next->request_url();
    return {};
  };

  auto response = client_.fetch(request, limits, check);
  if (response) return std::move(*response);
  using Kind = curl::Failure::Kind;
  switch (response.error().kind) {
    case Kind::kTooLarge:
      return std::unexpected(AttemptError{answer_too_large(max_answer_bytes_), false});
    case Kind::kRedirect:
      return std::unexpected(AttemptError{std::move(response.error().message), false});
    case Kind::kTransport:
    case Kind::kTimedOut:
    case Kind::kTooSlow: break;
  }
  // Retryable here is only permission: for a write, send stops after its single attempt.
  return std::unexpected(AttemptError{std::move(response.error().message), true});
}

}  // namespace verbix::api_bridge
