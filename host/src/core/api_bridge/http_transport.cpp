#include "core/api_bridge/http_transport.h"

#include "common/text.h"

#include <strings.h>

#include <algorithm>

namespace verbix::api_bridge {
namespace {

constexpr std::size_t kMaxIdleHandles = 8;

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<RawResponse*>(user)->body.append(data, size * count);
  return size * count;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* response = static_cast<RawResponse*>(user);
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

bool has_header(const HeaderList& headers, std::string_view lower_name) {
  for (const auto& [name, value] : headers)
    if (name.size() == lower_name.size() &&
        strncasecmp(name.c_str(), lower_name.data(), name.size()) == 0)
      return true;
  return false;
}

Slist header_lines(const OutgoingRequest& request, bool sends_body) {
  Slist list;
  auto append = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next != nullptr) {
      list.release();
      list.reset(next);
    }
  };
  for (const auto& [name, value] : request.headers)
    append(value.empty() ? name + ";" : name + ": " + value);  // "name;" sends an empty value
  // libcurl would add these on its own for a body; the page decides its headers.
  if (sends_body) {
    append("Expect:");
    if (!has_header(request.headers, "content-type")) append("Content-Type:");
  }
  return list;
}

}  // namespace

HttpTransport::HttpTransport() {
  global_init();
  share_.reset(curl_share_init());
  if (share_) {
    curl_share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &HttpTransport::lock);
    curl_share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &HttpTransport::unlock);
    curl_share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    // TLS sessions are shared so a handle new to a server resumes another's
    // session. Connections stay with each pooled handle (libcurl does not
    // support sharing its connection cache between threads), and so do DNS
    // answers: a shared cache would take a lock on every call for little gain.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
}

HttpTransport::~HttpTransport() {
  idle_.clear();
}

void HttpTransport::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<HttpTransport*>(self)->share_locks_[static_cast<std::size_t>(data)].lock();
}

void HttpTransport::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<HttpTransport*>(self)->share_locks_[static_cast<std::size_t>(data)].unlock();
}

HttpTransport::EasyHandle HttpTransport::acquire() {
  {
    std::lock_guard lock(pool_mutex_);
    if (!idle_.empty()) {
      // Keeps its open connections; every per-call option is set again by send().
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
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  if (share_) curl_easy_setopt(c, CURLOPT_SHARE, share_.get());
  return h;
}

void HttpTransport::release(EasyHandle handle) {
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

std::expected<RawResponse, std::string> HttpTransport::send(const OutgoingRequest& request,
                                                            std::chrono::milliseconds time_limit) {
  // Declared before the handle, so a dropped handle is cleaned up while they still exist.
  char error[CURL_ERROR_SIZE] = {};
  RawResponse response;
  response.headers.reserve(8);
  // DELETE without a body is sent without one; the others send an empty body.
  bool sends_body =
      request.method != "GET" && (request.body != nullptr || request.method != "DELETE");
  Slist headers = header_lines(request, sends_body);
  EasyHandle h = acquire();
  if (!h) return std::unexpected(std::string("HTTP client could not be created"));
  CURL* c = h.get();

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(std::max<long long>(time_limit.count(), 1)));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);

  // HTTPGET clears whatever method and body the handle's last call used.
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  if (sends_body) {
    const char* data = request.body != nullptr ? request.body->data() : "";
    std::size_t size = request.body != nullptr ? request.body->size() : 0;
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, data);
  }
  if (request.method != "GET" && request.method != "POST")
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, std::string(request.method).c_str());  // copied

  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    std::string message = error[0] != '\0' ? std::string(error) : curl_easy_strerror(code);
    // A failed transfer may leave the handle's connection in a bad state; drop it.
    return std::unexpected(std::move(message));
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* location = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
    response.redirect_url = location;
  release(std::move(h));
  return response;
}

}  // namespace verbix::api_bridge
