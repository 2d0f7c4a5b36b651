#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace verbix::test {
namespace {

// Binding to port 0 makes the kernel pick a free port, so tests running at the same time do not
// collide; the number comes back through `port`.
int listen_loopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0)
    throw std::runtime_error("bind/listen failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

// Accepts with a short poll so the loop can notice stop.
int accept_or_stop(int fd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    // A failed accept also returns -1, and the callers' loops then test stop_ again.
    if (::poll(&p, 1, 50) > 0) return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
  return -1;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// port_ is declared after fd_, so it is filled in the body, not the init list
// (its default initialiser would run after fd_'s and reset it to 0).
RecordingListener::RecordingListener() {
  fd_ = listen_loopback(port_);
  thread_ = std::thread([this] { serve(); });
}

RecordingListener::~RecordingListener() {
  stop_ = true;
  thread_.join();
  ::close(fd_);
}

void RecordingListener::serve() {
  while (!stop_) {
    int c = accept_or_stop(fd_, stop_);
    if (c < 0) continue;
    std::string data;
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // End of file or an error ends a payload, so the sender has to close or shut down its side
      // before anything is recorded.
      if (n <= 0) break;
      data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(c);
    {
      std::lock_guard lock(mutex_);
      // A connection that sent nothing is recorded as an empty string and still counts for
      // wait_for.
      payloads_.push_back(std::move(data));
    }
    changed_.notify_all();
  }
}

std::vector<std::string> RecordingListener::wait_for(std::size_t count,
                                                     std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before waiting, so payloads already recorded are not missed. After a
  // timeout the list holds fewer than `count`; it can also hold more.
  changed_.wait_for(lock, timeout, [&] { return payloads_.size() >= count; });
  return payloads_;
}

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  fd_ = listen_loopback(port_);
  thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
  stop_ = true;
  thread_.join();
  ::close(fd_);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> HttpServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::serve() {
  while (!stop_) {
    int c = accept_or_stop(fd_, stop_);
    if (c < 0) continue;
    handle(c);
    ::close(c);
  }
}

void HttpServer::handle(int c) {
  std::string data;
  char buf[65536];
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, static_cast<std::size_t>(n));
    // Searching all of `data` again finds a blank line split between two reads.
    header_end = data.find("\r\n\r\n");
  }
  HttpRequest req;
  std::string head = data.substr(0, header_end);
  std::size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  req.method = first.substr(0, sp1);
  // For `GET /a HTTP/1.1` sp1 is 3 and sp2 is 6, giving the two characters `/a`.
  req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    std::size_t e = head.find("\r\n", pos);
    // The last header line has no CRLF, because `head` was cut before the blank line.
    if (e == std::string::npos) e = head.size();
    std::string line = head.substr(pos, e - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char ch) { return std::tolower(ch); });
      std::size_t v = line.find_first_not_of(' ', colon + 1);
      req.headers[name] = v == std::string::npos ? "" : line.substr(v);
    }
    pos = e + 2;
  }
  // The reads above may have brought part of the body along; the loop below fetches the rest, and
  // a peer that closes early leaves a shorter body.
  req.body = data.substr(header_end + 4);
  std::size_t length = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end())
    length = std::stoul(it->second);
  while (req.body.size() < length) {
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(req);
  }
  // Called after the lock is released, so the handler may call requests() and will find this
  // request there.
  HttpResponse res = handler_(req);
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + res.reason + "\r\n";
  bool framed = false;  // the handler gave a length or a transfer encoding
  for (const auto& [k, v] : res.headers) {
    out += k + ": " + v + "\r\n";
    std::string lower = k;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    if (lower == "content-length" || lower == "transfer-encoding") framed = true;
  }
  if (!framed) out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!write_all(c, out.data(), out.size())) return;
  // A body of 10 bytes with chunk 4 goes out as 4, 4 and 2, with a pause after each. An empty body
  // gives step 0, but then the loop does not run.
  std::size_t step = res.chunk == 0 ? res.body.size() : res.chunk;
  for (std::size_t off = 0; off < res.body.size(); off += step) {
    if (!write_all(c, res.body.data() + off, std::min(step, res.body.size() - off))) return;
    if (res.chunk != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::shutdown(c, SHUT_WR);
}

// The port is free on return but not reserved.
std::uint16_t unused_port() {
  std::uint16_t port = 0;
  int fd = listen_loopback(port);
  ::close(fd);
  return port;
}

}  // namespace verbix::test
