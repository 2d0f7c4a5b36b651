#include "common/curl/client.h"

#include <algorithm>

#include "common/text.h"

namespace verbix::curl {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxIdleHandles = 8;

// What the callbacks of one hop write into.
struct Transfer {
  CURL* easy;
  Response* response;
  std::uint64_t max_body_bytes;
  const Progress* progress;
  bool too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->response->body.size() + n > t->max_body_bytes) {
    t->too_large = true;
    return 0;  // libcurl stops the transfer
  }
  t->response->body.append(data, n);
  if (*t->progress) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) {
      curl_off_t length = -1;
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      (*t->progress)(t->response->body.size(), static_cast<std::int64_t>(length));
    }
  }
  return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* response = static_cast<Transfer*>(user)->response;
  std::string_view line(data, size * count);
  // Each status line (an interim 1xx, then the final one) starts a fresh list.
  if (line.starts_with("HTTP/")) {
    response->headers.clear();
  } else if (!line.empty() && line.front() != ' ' && line.front() != '\t') {
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
      response->headers.emplace_back(std::string(line.substr(0, colon)),
                                     std::string(trim(line.substr(colon + 1))));
  }
  return size * count;
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return iequals_ascii(h.first, name); });
}

bool sends_body(const Request& request) {
  return request.method != "GET" && (request.body || request.method != "DELETE");
}

std::expected<HeaderLines, Failure> header_lines(const Request& request) {
  HeaderLines lines;
  bool ok = true;
  for (const auto& [name, value] : request.headers)
    ok = ok && lines.append(value.empty() ? name + ";" : name + ": " + value);  // "name;": empty
  // libcurl would add these on its own for a body; the caller decides its headers.
  if (sends_body(request)) {
    ok = ok && lines.append("Expect:");
    if (!has_header(request.headers, "content-type")) ok = ok && lines.append("Content-Type:");
  }
  if (!ok) return std::unexpected(Failure{Failure::Kind::kTransport, "out of memory"});
  return lines;
}

std::string too_large_message(std::uint64_t limit) {
  return "response body larger than " + std::to_string(limit) + " bytes";
}

// Whether a hop that timed out used up the whole time limit rather than its
// connect or stall limit: certainly when neither of those is shorter than the
// time that was left, otherwise by the clock (libcurl's timer may fire a
// moment before ours).
bool time_limit_ran_out(const Limits& limits, std::chrono::milliseconds left,
                        Clock::time_point deadline) {
  auto shorter = [&](auto limit) { return limit.count() > 0 && limit < left; };
  if (!shorter(limits.connect_limit) && !shorter(limits.stall_limit)) return true;
  return Clock::now() + std::chrono::milliseconds(50) >= deadline;
}

// Whether a hop that timed out was ended by the low-speed limit: connected,
// and stopped well before the time that was left ran out.
bool crawled(CURL* c, const Limits& limits, std::chrono::milliseconds time_left) {
  if (limits.stall_limit.count() <= 0) return false;
  curl_off_t connected = 0, total = 0;
  if (curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected) != CURLE_OK || connected <= 0)
    return false;
  if (curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &total) != CURLE_OK) return false;
  auto elapsed = std::chrono::microseconds(total);
  return elapsed + std::chrono::milliseconds(50) < time_left &&
         elapsed >= std::chrono::duration_cast<std::chrono::microseconds>(limits.stall_limit);
}

Request redirected(const Request& from, long status, std::string url) {
  Request to = from;
  to.url = std::move(url);
  if ((status == 303 && to.method != "GET") ||
      ((status == 301 || status == 302) && to.method == "POST")) {
    to.method = "GET";
    to.body.reset();
    std::erase_if(to.headers, [](const auto& h) { return iequals_ascii(h.first, "content-type"); });
  }
  return to;
}

}  // namespace

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string too_many_redirects(int limit) {
  return "Maximum (" + std::to_string(limit) + ") redirects followed";
}

Client::Client() {
  global_init();
  share_.reset(curl_share_init());
  if (share_) {
    curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &Client::lock);
    curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &Client::unlock);
    curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    // TLS sessions are shared so a handle new to a server resumes another's
    // session. Connections stay with each pooled handle (libcurl does not
    // support sharing its connection cache between threads), and so do DNS
    // answers: a shared cache would take a lock on every call for little gain.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
}

Client::~Client() {
  idle_.clear();
}

void Client::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<Client*>(self)->share_locks_[static_cast<std::size_t>(data)].lock();
}

void Client::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<Client*>(self)->share_locks_[static_cast<std::size_t>(data)].unlock();
}

EasyHandle Client::acquire() {
  {
    std::lock_guard lock(pool_mutex_);
    if (!idle_.empty()) {
      // Keeps its open connections; every per-call option is set again by send_one().
      EasyHandle h = std::move(idle_.back());
      idle_.pop_back();
      return h;
    }
  }
  EasyHandle h(curl_easy_init());
  if (!h) return h;
  CURL* c = h.get();
  // What every call shares. Certificate checks keep libcurl's defaults (on).
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // hops are followed, and checked, in fetch()
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  if (share_) curl_easy_setopt(c, CURLOPT_SHARE, share_.get());
  return h;
}

void Client::release(EasyHandle handle) {
  CURL* c = handle.get();
  // Nothing of the finished call may be reachable from an idle handle.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
  std::lock_guard lock(pool_mutex_);
  if (idle_.size() < kMaxIdleHandles) idle_.push_back(std::move(handle));
}

std::expected<Response, Failure> Client::fetch(const Request& request, const Limits& limits,
                                               const RedirectCheck& check,
                                               const Progress& progress) {
  const auto deadline = Clock::now() + limits.time_limit;
  std::optional<Request> next;  // the request as redirects have changed it
  for (int hop = 0;; ++hop) {
    const Request& current = next ? *next : request;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    auto response = send_one(current, limits, left, progress);
    if (!response && response.error().kind == Failure::Kind::kTimedOut &&
        !time_limit_ran_out(limits, left, deadline))
      response.error().kind = Failure::Kind::kTransport;
    if (!response || !is_redirect(response->status) || !response->redirect_url || !check ||
        limits.max_redirects <= 0)
      return response;
    if (hop == limits.max_redirects)
      return std::unexpected(
          Failure{Failure::Kind::kRedirect, too_many_redirects(limits.max_redirects)});
    Request following = redirected(current, response->status, std::move(*response->redirect_url));
    if (auto allowed = check(current, following); !allowed)
      return std::unexpected(Failure{Failure::Kind::kRedirect, std::move(allowed.error())});
    next = std::move(following);
  }
}

std::expected<Response, Failure> Client::send_one(const Request& request, const Limits& limits,
                                                  std::chrono::milliseconds time_left,
                                                  const Progress& progress) {
  // Declared before the handle, so a dropped handle is cleaned up while they still exist.
  char error[CURL_ERROR_SIZE] = {};
  Response response;
  response.headers.reserve(8);
  auto headers = header_lines(request);
  if (!headers) return std::unexpected(std::move(headers.error()));
  EasyHandle h = acquire();
  if (!h)
    return std::unexpected(Failure{Failure::Kind::kTransport, "HTTP client could not be created"});
  CURL* c = h.get();
  Transfer transfer{c, &response, limits.max_body_bytes, &progress};

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<long long>(time_left.count(), 1)));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_limit.count()));
  curl_easy_setopt(
      c, CURLOPT_LOW_SPEED_LIMIT,
      limits.stall_limit.count() > 0 ? static_cast<long>(std::max(limits.min_speed, 1u)) : 0L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_limit.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

  // HTTPGET clears whatever method and body the handle's last call used.
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  if (sends_body(request)) {
    const char* data = request.body ? request.body->data() : "";
    std::size_t size = request.body ? request.body->size() : 0;
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, data);
  }
  if (request.method != "GET" && request.method != "POST")
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());  // copied

  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    // A failed transfer may leave the handle's connection in a bad state: the
    // handle is dropped, not pooled.
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
      return std::unexpected(
          Failure{Failure::Kind::kTooLarge, too_large_message(limits.max_body_bytes)});
    std::string message = error[0] != '\0' ? std::string(error) : curl_easy_strerror(code);
    auto kind =
        code == CURLE_OPERATION_TIMEDOUT ? Failure::Kind::kTimedOut : Failure::Kind::kTransport;
    if (kind == Failure::Kind::kTimedOut && crawled(c, limits, time_left))
      kind = Failure::Kind::kTooSlow;
    return std::unexpected(Failure{kind, std::move(message)});
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    response.redirect_url = location;
  release(std::move(h));
  return response;
}

}  // namespace verbix::curl
