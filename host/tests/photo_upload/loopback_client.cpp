/*
 * Speaks to the photo server over a plain blocking socket, so a test can send broken or partial
 * HTTP and choose when its stream ends. The usual path is connect, send, half-close, read until
 * the server closes, then split the answer into head and body; exchange() does all of it. Failures
 * are thrown as std::runtime_error, which fails the running test.
 */
#include "loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace verbix::photo_upload::test {

LoopbackClient::LoopbackClient(std::uint16_t port, const char* from)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (!fd_) throw std::runtime_error(std::string("socket failed: ") + std::strerror(errno));
  // The source port stays 0, so the kernel picks a free one. The bind has to come before connect,
  // which would otherwise choose the source address itself.
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &source.sin_addr);
  if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
    throw std::runtime_error(std::string("bind to ") + from + " failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("connect to 127.0.0.1 failed");
}

void LoopbackClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the server into an error return, where SIGPIPE would end the whole test process.
    ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The receiving side stays open, so the answer can still be read afterwards.
void LoopbackClient::finish_sending() {
  ::shutdown(fd_.get(), SHUT_WR);
}

std::string LoopbackClient::read_to_end(std::chrono::milliseconds timeout) {
  std::string out;
  // One deadline covers the whole read, so a server that sends a little at a time cannot stretch
  // it.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[16384];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd_.get(), POLLIN, 0};
    // The check on the time left comes first because poll takes a negative timeout as "wait
    // forever".
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("no answer in time; got so far: " + out);
    ssize_t n = ::recv(fd_.get(), buf, sizeof buf, 0);
    // 0 means that the server closed and -1 an error such as a reset; both end the read and return
    // what has arrived.
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// Only polls and reads nothing, so a later read_to_end still gets the whole answer.
bool LoopbackClient::has_answer(std::chrono::milliseconds wait) {
  pollfd p{fd_.get(), POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

RawResponse parse_response(const std::string& raw) {
  RawResponse r;
  std::size_t end = raw.find("\r\n\r\n");
  // In "HTTP/1.1 200" the status takes positions 9 to 11, so 12 characters are the least that can
  // be parsed.
  if (end == std::string::npos || raw.size() < 12) throw std::runtime_error("not HTTP: " + raw);
  r.head = raw.substr(0, end);
  r.body = raw.substr(end + 4);
  r.status = std::stoi(raw.substr(9, 3));
  return r;
}

RawResponse exchange(std::uint16_t port, std::string_view request, const char* from) {
  LoopbackClient c(port, from);
  c.send(request);
  // Without the half-close, a request cut short would keep the server waiting for more instead of
  // being answered at once.
  c.finish_sending();
  return parse_response(c.read_to_end());
}

}  // namespace verbix::photo_upload::test
