/*
 * Serves one body over loopback HTTP to a single client, on a thread of its own. The constructor
 * binds and listens before starting the thread, so the address can be used at once. The thread
 * reads the request headers, answers with a fixed head and the body's length, then sends piece
 * after piece, waiting after each one for the caller's predicate. That predicate runs on the
 * server thread, so whatever it reads must be fit for use from there.
 */
#include "update/paced_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace verbix::test {
namespace {

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a client that has hung up
    // into an error return instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

PacedServer::PacedServer(std::string body, std::size_t piece,
                         std::function<bool(std::size_t)> delivered)
    : body_(std::move(body)), piece_(piece), delivered_(std::move(delivered)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the kernel picks a free one, which getsockname reports below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("paced server: cannot listen on loopback");
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

PacedServer::~PacedServer() {
  ::shutdown(fd_, SHUT_RDWR);
  // The shutdown wakes a thread still waiting for a client; the descriptor is closed after the
  // join because the thread uses it until then.
  thread_.join();
  ::close(fd_);
}

std::string PacedServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PacedServer::serve() {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return;
  int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
      "Content-Length: " +
      std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
  bool ok = send_all(c, head);
  std::size_t count = 0;
  // The last piece may be shorter: 1000 bytes in pieces of 300 go out as 300, 300, 300 and 100.
  for (std::size_t off = 0; ok && off < body_.size(); off += piece_) {
    ok = send_all(c, std::string_view(body_).substr(off, piece_));
    ++count;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ok && !delivered_(count) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(c);
}

}  // namespace verbix::test
