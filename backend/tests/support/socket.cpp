/*
 * Gives tests a blocking TCP connection to a loopback port, with control over each byte sent and a
 * time limit on each read. An object owns one descriptor from construction to destruction, and -1
 * marks an object that owns none. Both waiting methods poll against a steady-clock deadline, so a
 * change of the system time cannot stretch or shorten them.
 */
#include "support/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "common/text.h"

namespace verbix::backend::test {
namespace {

// Returns a connected descriptor that the caller must close, or -1 with nothing left open.
int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ClientSocket::ClientSocket(std::uint16_t port) : fd_(connect_to(port)) {
  if (fd_ < 0) throw std::runtime_error("cannot connect to port " + std::to_string(port));
}

// The source is left with -1, so only one of the two destructors closes the descriptor.
ClientSocket::ClientSocket(ClientSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ClientSocket::~ClientSocket() {
  if (fd_ >= 0) ::close(fd_);
}

void ClientSocket::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the test process. A short send is normal, and the loop goes on with the rest.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Looks at the whole text again after each read. With the blank line at offset 40 and
// Content-Length: 5, the answer is complete at 40 + 4 + 5 = 49 bytes. Without a length it reads
// until the close or the deadline, and in both cases returns what has arrived without an error.
std::string ClientSocket::read_response(std::chrono::milliseconds timeout) {
  std::string received;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t head_end = received.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::string head = ascii_lower(received.substr(0, head_end));
      if (head.starts_with("http/1.1 101")) return received;  // what follows is not HTTP
      std::size_t at = head.find("content-length:");
      if (at != std::string::npos) {
        // 15 is the length of "content-length:"; stoul skips the space after it and stops at the
        // line end.
        std::size_t length = std::stoul(head.substr(at + 15));
        if (received.size() >= head_end + 4 + length) return received;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd pfd{fd_, POLLIN, 0};
    // At least 1 ms, because a negative timeout would make poll wait without limit.
    if (::poll(&pfd, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

bool ClientSocket::closed_by_peer(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd_, POLLIN, 0};
    // Short waits let the loop check its deadline about every 50 ms.
    if (::poll(&pfd, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative result an error such as a reset; both count as
    // closed. Data that arrives first is read and dropped, so a close behind it is still noticed.
    if (n <= 0) return true;
  }
  return false;
}

bool ClientSocket::can_connect(std::uint16_t port) {
  int fd = connect_to(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace verbix::backend::test
