// One HTTP exchange over libcurl, nothing more: no retries, no redirects
// followed (the caller checks each hop). Handles are pooled and reused so
// connections stay open between calls; TLS sessions are shared between the
// handles. Certificates are always verified against the system
// trust store. Safe to call from several threads at once.
#pragma once

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api_bridge/headers.h"

namespace verbix::api_bridge {

// Borrows from the caller for the length of one send().
struct OutgoingRequest {
  std::string_view method;    // GET, POST, PUT, PATCH or DELETE
  std::string url;            // absolute, already admitted
  const HeaderList& headers;  // sent as given; nothing else but transport headers is added
  const std::string* body;    // null: none
};

struct RawResponse {
  long status = 0;
  HeaderList headers;  // of the final response, in arrival order, names as sent
  std::string body;
  std::optional<std::string> redirect_url;  // absolute target of a 3xx with Location
};

class HttpTransport {
 public:
  HttpTransport();
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // A response of any status, or the client's message for a transport failure.
  // `time_limit` covers connecting, sending and receiving the whole body.
  std::expected<RawResponse, std::string> send(const OutgoingRequest& request,
                                               std::chrono::milliseconds time_limit);

 private:
  struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
  };
  struct ShareDeleter {
    void operator()(CURLSH* s) const { curl_share_cleanup(s); }
  };
  using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

  EasyHandle acquire();
  void release(EasyHandle handle);
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  // Declared so that idle handles go first, then the share, then its locks.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
  std::unique_ptr<CURLSH, ShareDeleter> share_;
  std::mutex pool_mutex_;
  std::vector<EasyHandle> idle_;
};

}  // namespace verbix::api_bridge
