// A keep-alive HTTP/1.1 server on loopback that records each request's head
// exactly as it arrived (header names in the client's spelling) and which
// connection carried it. Serves any number of connections from one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace verbix::test {

struct RawRequest {
  std::string head;  // request line and header lines, CRLF-separated, no blank line
  std::string body;
  int connection = 0;  // 1 for the first accepted connection, 2 for the next...

  std::string method() const { return head.substr(0, head.find(' ')); }
  std::string target() const;
  // Header lines in arrival order, as written by the client.
  std::vector<std::string> header_lines() const;
};

class KeepAliveHttpServer {
 public:
  using Handler = std::function<HttpResponse(const RawRequest&)>;
  explicit KeepAliveHttpServer(Handler handler);
  ~KeepAliveHttpServer();
  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  std::vector<RawRequest> requests();
  int connections() const { return connections_.load(); }

 private:
  void serve();
  Handler handler_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<RawRequest> requests_;
  std::thread thread_;
};

}  // namespace verbix::test
