/*
 * Turns the update's limits into those of the shared client, runs one GET and reduces the response
 * to status and body. The client's failure is passed on unchanged, and a hook vets the target of a
 * redirect.
 */
#include "core/update/http_fetch.h"

#include <algorithm>

#include "common/text.h"
#include "core/update/url_check.h"

namespace verbix::update {
namespace {

constexpr int kMaxRedirects = 5;
constexpr std::chrono::seconds kConnectLimit{20};

}  // namespace

std::expected<HttpResult, curl::Failure> http_get(curl::Client& client, const std::string& url,
                                                  curl::HeaderList headers,
                                                  const FetchLimits& limits,
                                                  const curl::Progress& on_chunk) {
  curl::Request request{.method = "GET", .url = url, .headers = std::move(headers)};
  curl::Limits bounds{.time_limit = limits.time_limit,
                      .connect_limit = kConnectLimit,
                      .stall_limit = limits.stall_time,
                      .min_speed = limits.min_speed,
                      .max_body_bytes = limits.max_bytes,
                      .max_redirects = kMaxRedirects};
  // `to` is edited in place: it gets the URL as checked_url returned it, so the address compared
  // is the address requested. On a change of origin the authorization header is removed, whatever
  // its letter case; other headers stay.
  auto check = [](const curl::Request& from,
                  curl::Request& to) -> std::expected<void, std::string> {
    auto next = checked_url(to.url);
    if (!next) return std::unexpected(next.error());
    if (!same_origin(from.url, *next))
      std::erase_if(to.headers,
                    [](const auto& h) { return iequals_ascii(h.first, "authorization"); });
    to.url = std::move(*next);
    return {};
  };
  auto response = client.fetch(request, bounds, check, on_chunk);
  if (!response) return std::unexpected(std::move(response.error()));
  return HttpResult{response->status, std::move(response->body)};
}

}  // namespace verbix::update
