// A raw client socket for tests that need to misbehave: send half a request,
// drip bytes, or sit idle.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace verbix::backend::test {

class ClientSocket {
 public:
  explicit ClientSocket(std::uint16_t port);
  ClientSocket(ClientSocket&& other) noexcept;
  ClientSocket& operator=(ClientSocket&&) = delete;
  ClientSocket(const ClientSocket&) = delete;
  ~ClientSocket();

  // Sends what it can; a peer that has gone is not an error here.
  void send(std::string_view bytes);
  // One HTTP answer: the head and a body of its Content-Length (or up to the
  // close), within `timeout`.
  std::string read_response(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // True once the peer has closed the connection, within `timeout`.
  bool closed_by_peer(std::chrono::milliseconds timeout);

  static bool can_connect(std::uint16_t port);

 private:
  int fd_ = -1;
};

}  // namespace verbix::backend::test
