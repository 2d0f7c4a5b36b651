/*
 * Serves many keep-alive connections from one thread with poll. Bytes from each socket gather in
 * that connection's buffer; a complete request is cut from the front, recorded under the mutex,
 * passed to the handler and answered before the next is taken. The constructor listens before it
 * starts the thread, and the destructor stops and joins the thread before closing the listening
 * socket.
 */
#include "support/keepalive_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

namespace verbix::test {
namespace {

struct Connection {
  int id = 0;
  std::string buffer;
};

// Content-Length is added when the handler gave none; without it the client could not tell where
// the body ends on a connection that stays open.
std::string serialize(const HttpResponse& res) {
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + res.reason + "\r\n";
  bool has_length = false;
  for (const auto& [k, v] : res.headers) {
    out += k + ": " + v + "\r\n";
    if (strcasecmp(k.c_str(), "content-length") == 0) has_length = true;
  }
  if (!has_length) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  return out + "\r\n" + res.body;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of a SIGPIPE that would end the test process.
bool send_all(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// Content-Length of a request head, 0 when absent.
std::size_t content_length(const std::string& head) {
  for (const auto& line : RawRequest{head, {}, 0}.header_lines()) {
    if (strncasecmp(line.c_str(), "content-length:", 15) == 0) return std::stoul(line.substr(15));
  }
  return 0;
}

}  // namespace

std::string RawRequest::target() const {
  std::size_t a = head.find(' ');
  // For `GET /a?b=1 HTTP/1.1` the spaces are at 3 and 10, so the result is the 6 characters from
  // 4.
  std::size_t b = head.find(' ', a + 1);
  return head.substr(a + 1, b - a - 1);
}

std::vector<std::string> RawRequest::header_lines() const {
  std::vector<std::string> out;
  std::size_t pos = head.find("\r\n");
  // `pos` stands at the CRLF before a line; starting from the first one skips the request line.
  while (pos != std::string::npos) {
    std::size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? next : next - pos - 2);
    if (!line.empty()) out.push_back(line);
    pos = next;
  }
  return out;
}

KeepAliveHttpServer::KeepAliveHttpServer(Handler handler) : handler_(std::move(handler)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port left at zero asks the kernel for a free one; getsockname reads back which it chose.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) {
    ::close(fd_);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

KeepAliveHttpServer::~KeepAliveHttpServer() {
  stop_ = true;
  thread_.join();
  ::close(fd_);
}

std::string KeepAliveHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RawRequest> KeepAliveHttpServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void KeepAliveHttpServer::serve() {
  std::map<int, Connection> clients;
  while (!stop_) {
    std::vector<pollfd> fds{{fd_, POLLIN, 0}};
    // Rebuilt each round, so a connection accepted below is first read in the next one. Looping
    // over `fds` also lets a client be erased from the map without upsetting the loop.
    for (const auto& [fd, c] : clients) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) clients[c].id = ++connections_;
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      Connection& conn = clients[fd];
      char buf[65536];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      bool open = n > 0;
      if (open) conn.buffer.append(buf, static_cast<std::size_t>(n));
      // Answer every complete request in the buffer, in order.
      for (;;) {
        std::size_t end = conn.buffer.find("\r\n\r\n");
        if (end == std::string::npos) break;
        std::string head = conn.buffer.substr(0, end);
        std::size_t length = content_length(head);
        // A head ending at 40 with length 5 needs 49 bytes; with fewer, the request waits in the
        // buffer for the next recv.
        if (conn.buffer.size() < end + 4 + length) break;
        RawRequest req{head, conn.buffer.substr(end + 4, length), conn.id};
        conn.buffer.erase(0, end + 4 + length);
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(req);
        }
        // The handler runs outside the lock, so it may call requests(). The request is already
        // recorded when the client sees the answer.
        if (!send_all(fd, serialize(handler_(req)))) open = false;
      }
      if (!open) {
        ::close(fd);
        clients.erase(fd);
      }
    }
  }
  for (const auto& [fd, c] : clients) ::close(fd);
}

}  // namespace verbix::test
