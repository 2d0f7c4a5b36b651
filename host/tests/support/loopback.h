// Real sockets on 127.0.0.1 for tests: a listener that records what each
// connection sends (a network printer, say) and a scripted HTTP server.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace verbix::test {

// Accepts connections and reads each until EOF; one recorded payload per connection.
class RecordingListener {
 public:
  RecordingListener();
  ~RecordingListener();
  std::uint16_t port() const { return port_; }
  // Waits until `count` connections have closed or the timeout passes.
  std::vector<std::string> wait_for(std::size_t count,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  void serve();
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> payloads_;
  std::thread thread_;
};

struct HttpRequest {
  std::string method;
  std::string target;                          // path and query
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  // Content-Length is added unless a length or a Transfer-Encoding is given
  // (then the body is sent as it stands, framing included).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Body written in pieces of this size with a flush between (0 = at once).
  std::size_t chunk = 0;
};

// An HTTP/1.1 server on loopback. Each request is answered by the handler;
// one request per connection (Connection: close).
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  explicit HttpServer(Handler handler);
  ~HttpServer();
  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<HttpRequest> requests();

 private:
  void serve();
  void handle(int client);
  Handler handler_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};

// A port on loopback that nothing listens on (bound, then closed).
std::uint16_t unused_port();

}  // namespace verbix::test
