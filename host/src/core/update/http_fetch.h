// The update's requests over the shared HTTP client: a GET with the body kept
// in memory, redirects followed over http and https only, and the bearer
// token kept to the origin it was meant for.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "common/curl/client.h"

namespace verbix::update {

struct HttpResult {
  long status = 0;
  std::string body;
};

struct FetchLimits {
  std::chrono::milliseconds time_limit;  // the whole request, redirects and body included
  std::uint64_t max_bytes;               // of the body
  // A server sending slower than this for `stall_time` is given up on, so a
  // trickle cannot keep the update busy until the whole time limit is up.
  std::uint32_t min_speed = 1;  // bytes per second
  std::chrono::seconds stall_time{60};
};

// A non-2xx answer is a result, not an error: its body is read without
// progress calls. `on_chunk` sees each chunk of a 2xx body.
std::expected<HttpResult, curl::Failure> http_get(curl::Client& client, const std::string& url,
                                                  curl::HeaderList headers,
                                                  const FetchLimits& limits,
                                                  const curl::Progress& on_chunk = {});

}  // namespace verbix::update
