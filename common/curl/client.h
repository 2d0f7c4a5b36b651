// The one HTTP client of the programs: libcurl with pooled handles (open
// connections are kept between calls, TLS sessions shared between handles),
// certificates checked against the system trust store, only http and https.
// Each fetch is bounded in time and size, and follows redirects only as far
// as the caller allows, checking every hop. Safe to use from several threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/curl/handles.h"

namespace verbix::curl {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";  // GET never sends a body; DELETE only a given one
  std::string url;             // absolute
  HeaderList headers;          // sent as given (an empty value goes out empty); nothing is added
  std::optional<std::string> body;
};

struct Limits {
  // The whole fetch: connecting, every redirect hop and every body byte.
  std::chrono::milliseconds time_limit{30'000};
  std::chrono::milliseconds connect_limit{0};  // per connection; 0: only the time limit
  // Slower than `min_speed` bytes/s for `stall_limit` fails (kTooSlow); 0: never.
  std::chrono::seconds stall_limit{0};
  std::uint32_t min_speed = 1;
  std::uint64_t max_body_bytes = 64ull << 20;  // per response body
  int max_redirects = 0;                       // 0: a redirect is returned as the response
};

struct Response {
  long status = 0;
  HeaderList headers;  // of the final response, in arrival order, names as sent
  std::string body;
  std::optional<std::string> redirect_url;  // absolute target of a 3xx with Location
};

struct Failure {
  enum class Kind {
    kTransport,  // no connection, TLS, a broken body, the connect limit...
    kTimedOut,   // the whole time limit is used up
    kTooLarge,   // a body over max_body_bytes, announced or received
    kTooSlow,    // under min_speed for the whole stall limit
    kRedirect,   // a hop refused by the caller, or too many hops
  };
  Kind kind;
  std::string message;  // libcurl's text, the caller's refusal, or our own
};

// After each chunk of a 2xx body: the bytes so far and the announced length
// (-1 when none was given).
using Progress = std::function<void(std::uint64_t received, std::int64_t content_length)>;

// Called for each redirect the fetch would follow, with `to` already rewritten
// as browsers do (target URL; 303, and 301/302 after POST, become a GET
// without body or content type). Refuse with a message, or adjust `to` (drop
// credentials when the origin changes, say). Without a check no redirect is
// followed.
using RedirectCheck =
    std::function<std::expected<void, std::string>(const Request& from, Request& to)>;

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  std::expected<Response, Failure> fetch(const Request& request, const Limits& limits,
                                         const RedirectCheck& check = {},
                                         const Progress& progress = {});

 private:
  std::expected<Response, Failure> send_one(const Request& request, const Limits& limits,
                                            std::chrono::milliseconds time_left,
                                            const Progress& progress);
  EasyHandle acquire();
  void release(EasyHandle handle);
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  // Declared so that idle handles go first, then the share, then its locks.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
  ShareHandle share_;
  std::mutex pool_mutex_;
  std::vector<EasyHandle> idle_;
};

// A 3xx status that carries a Location to follow.
bool is_redirect(long status);

// "Maximum (N) redirects followed", as libcurl words it.
std::string too_many_redirects(int limit);

}  // namespace verbix::curl
