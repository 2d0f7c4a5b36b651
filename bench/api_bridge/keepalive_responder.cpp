/*
 * Answers HTTP requests on a loopback port from a single epoll thread. The constructor sets up the
 * listening socket, the epoll set and a wake-up eventfd, then starts serve(), which accepts
 * connections, collects their bytes and sends one fixed response per request head. The destructor
 * wakes that thread through the eventfd and joins it before closing the descriptors it uses.
 */
#include "keepalive_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace verbix::bench {
namespace {

// Content-Length must match the body, 11 bytes for {"ok":true}; otherwise a keep-alive client
// misreads where the next response begins.
constexpr std::string_view kResponse =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
    "{\"ok\":true}";

}  // namespace

KeepAliveResponder::KeepAliveResponder() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  epoll_fd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (listen_fd_ < 0 || epoll_fd_ < 0 || wake_fd_ < 0) throw std::runtime_error("socket setup");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The zeroed port lets the kernel pick a free one, which getsockname reads back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 128) != 0)
    throw std::runtime_error("bind/listen");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  for (int fd : {listen_fd_, wake_fd_}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev);
  }
  // Started last, because serve() uses the descriptors at once.
  thread_ = std::thread([this] { serve(); });
}

KeepAliveResponder::~KeepAliveResponder() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  thread_.join();
  ::close(wake_fd_);
  ::close(epoll_fd_);
  ::close(listen_fd_);
}

std::string KeepAliveResponder::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void KeepAliveResponder::serve() {
  std::unordered_map<int, std::string> pending;  // per connection: bytes of an unfinished request
  epoll_event events[64];
  for (;;) {
    int n = ::epoll_wait(epoll_fd_, events, 64, -1);
    for (int i = 0; i < n; ++i) {
      int fd = events[i].data.fd;
      if (fd == wake_fd_) {
        // Each open connection has an entry here, even one that has sent nothing, so this closes
        // them all.
        for (const auto& [c, _] : pending) ::close(c);
        return;
      }
      if (fd == listen_fd_) {
        int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = c;
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, c, &ev);
        pending[c];
        continue;
      }
      char buf[16384];
      // One read per event is enough: epoll is level-triggered and reports the socket again while
      // bytes remain.
      ssize_t got = ::recv(fd, buf, sizeof buf, 0);
      if (got <= 0) {
        ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        pending.erase(fd);
        continue;
      }
      std::string& data = pending[fd];
      data.append(buf, static_cast<std::size_t>(got));
      std::string out;
      // A blank line ends a request. If two and a half requests have arrived, two responses go out
      // in one send and the half stays in data for the next read.
      for (std::size_t end; (end = data.find("\r\n\r\n")) != std::string::npos;) {
        data.erase(0, end + 4);
        out += kResponse;
        ++answered_;
      }
      if (!out.empty()) [[maybe_unused]]
        auto sent = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }
  }
}

}  // namespace verbix::bench
