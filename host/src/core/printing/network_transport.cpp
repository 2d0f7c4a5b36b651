/*
 * Sends a job's bytes to a printer over plain TCP. deliver opens a fresh connection through
 * send_over_tcp for each copy and stops at the first one that fails. Connecting is done on a
 * non-blocking socket so that poll can limit the wait; the socket is then made blocking and a send
 * timeout takes over.
 */
#include "core/printing/network_transport.h"
#include "common/unique_fd.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace verbix::printing {
namespace {

// Lets unique_ptr free the address list on every return path.
struct AddrInfoFree {
  void operator()(addrinfo* a) const { ::freeaddrinfo(a); }
};

std::string errno_text(int err) {
  return std::strerror(err);
}

}  // namespace

std::expected<void, std::string> send_over_tcp(const std::string& host, std::uint16_t port,
                                               std::span<const std::uint8_t> bytes,
                                               std::chrono::milliseconds timeout) {
  addrinfo hints{};
  // Accepts IPv4 and IPv6 addresses alike.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  const std::string service = std::to_string(port);
  // getaddrinfo has its own error codes; only EAI_SYSTEM means that the real cause is in errno.
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &raw); rc != 0)
    return std::unexpected(std::string(rc == EAI_SYSTEM ? errno_text(errno) : gai_strerror(rc)));
  std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
  if (list == nullptr) return std::unexpected(std::string("адрес не разрешается"));
  const addrinfo& a = *list;

  UniqueFd sock(::socket(a.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (sock.get() < 0) return std::unexpected(errno_text(errno));
  if (::connect(sock.get(), a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return std::unexpected(errno_text(errno));
    pollfd p{sock.get(), POLLOUT, 0};
    int ready;
    // A signal restarts the wait with the full timeout, so interrupted waits can add up to more
    // than one timeout.
    do {
      ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return std::unexpected(errno_text(errno));
    if (ready == 0) return std::unexpected(std::string("connection timed out"));
    // Writable only means that the connection attempt has ended. SO_ERROR tells whether it
    // succeeded, so a refused connection is caught here.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) return std::unexpected(errno_text(err));
  }
  // Back to blocking sends bounded by the send timeout.
  const int flags = ::fcntl(sock.get(), F_GETFL);
  ::fcntl(sock.get(), F_SETFL, flags & ~O_NONBLOCK);
  // Splits the timeout into seconds and microseconds: 2500 ms becomes 2 s and 500000 us.
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // MSG_NOSIGNAL turns a connection closed by the printer into an EPIPE error; without it
    // SIGPIPE could end the process.
    const ssize_t n = ::send(sock.get(), data, left, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The socket is blocking by now, so EAGAIN means that the send timeout ran out.
      return std::unexpected(errno == EAGAIN || errno == EWOULDBLOCK
                                 ? std::string("connection timed out")
                                 : errno_text(errno));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // Success means the system took all the bytes, not that the printer has printed them.
  return {};
}

// Without a host it returns nullopt and adds no error, as this transport does not apply. A failed
// send also returns nullopt but records its cause in `errors`. On success `bytes` is the size of
// one copy.
std::optional<PrintOutcome> NetworkTransport::deliver(const PrintJob& job,
                                                      std::vector<std::string>& errors) {
  if (!job.target.host || job.target.host->empty()) return std::nullopt;
  const std::string& host = *job.target.host;
  const std::uint16_t port = job.target.port.value_or(kDefaultPrinterPort);
  for (std::uint32_t copy = 0; copy < job.copies; ++copy) {
    auto sent = send_over_tcp(host, port, job.bytes, timeout_);
    if (!sent) {
      errors.push_back("сетевой принтер " + host + ":" + std::to_string(port) + ": " +
                       sent.error());
      return std::nullopt;
    }
  }
  return PrintOutcome{.ok = true, .method = "network", .bytes = job.bytes.size()};
}

}  // namespace verbix::printing
