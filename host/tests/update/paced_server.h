// A loopback HTTP server that sends one body in fixed pieces and sends the
// next piece only when the test says the client has taken the previous one,
// so that each piece reaches the client as a chunk of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace verbix::test {

class PacedServer {
 public:
  // `delivered(n)` is polled (for up to five seconds) after piece n (1-based)
  // went out, until it returns true.
  PacedServer(std::string body, std::size_t piece, std::function<bool(std::size_t)> delivered);
  ~PacedServer();
  std::string url(const std::string& path) const;

 private:
  void serve();
  std::string body_;
  std::size_t piece_;
  std::function<bool(std::size_t)> delivered_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace verbix::test
