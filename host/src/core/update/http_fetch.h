// A plain GET over libcurl with the body kept in memory, reporting each chunk
// as it arrives. TLS checks use the system trust store.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace verbix::update {

struct HttpResult {
  long status = 0;
  std::string body;
};

// Called after each chunk of a 2xx body with the bytes received so far and the
// announced length (-1 when the server gave none).
using ChunkCallback = std::function<void(std::uint64_t received, std::int64_t content_length)>;

// Only http and https, redirects included. A non-2xx answer is a result, not
// an error: its body is read without progress calls. Errors are transport texts.
std::expected<HttpResult, std::string> http_get(const std::string& url,
                                                const std::vector<std::string>& headers,
                                                const ChunkCallback& on_chunk = {});

}  // namespace verbix::update
