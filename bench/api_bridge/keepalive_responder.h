// A minimal keep-alive HTTP/1.1 responder on 127.0.0.1 for benchmarks: one
// epoll thread, every request (no bodies expected) answered with the same
// small JSON document, connections kept open.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace verbix::bench {

class KeepAliveResponder {
 public:
  KeepAliveResponder();
  ~KeepAliveResponder();
  KeepAliveResponder(const KeepAliveResponder&) = delete;
  KeepAliveResponder& operator=(const KeepAliveResponder&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  long long answered() const { return answered_.load(); }

 private:
  void serve();
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<long long> answered_{0};
  std::thread thread_;
};

}  // namespace verbix::bench
