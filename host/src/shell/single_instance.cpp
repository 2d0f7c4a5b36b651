/*
 * Lets one process hold a local socket name and later ones signal it. acquire tries to bind and
 * listen; if the name is taken it connects to the holder instead, and the holder's main loop sees
 * that connection in on_ready and runs the callback.
 */
#include "shell/single_instance.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>
#include <utility>

#include "core/app_config.h"

namespace verbix::shell {
namespace {

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() { return std::exchange(fd, -1); }
};

socklen_t abstract_address(const std::string& name, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // Cuts a long name so that it fits after the leading NUL.
  std::size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);  // leading NUL: abstract namespace
  // The length must be exact, because trailing zero bytes would count as part of an abstract name.
  // A 20-byte name gives the path offset plus 21.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool tell_first(const sockaddr_un& addr, socklen_t len) {
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd < 0) return false;
  if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) return false;
  const char msg[] = "show\n";
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
  // process.
  return ::send(s.fd, msg, sizeof msg - 1, MSG_NOSIGNAL) >= 0;
}

}  // namespace

std::string single_instance_name() {
  return std::string(config::kIdentifier) + "-" + std::to_string(::getuid());
}

SingleInstance::Role SingleInstance::acquire(const std::string& name,
                                             std::unique_ptr<SingleInstance>& guard) {
  sockaddr_un addr;
  socklen_t len = abstract_address(name, addr);
  // A holder that is just exiting refuses connections but still has the
  // name for a moment: try a few times before going on without a guard.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Non-blocking, because on_ready accepts until a call fails and would otherwise hang the main
    // loop.
    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.fd < 0) break;
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0 &&
        ::listen(s.fd, 8) == 0) {
      // release hands the descriptor to the guard; otherwise Fd would close it on return.
      guard.reset(new SingleInstance(s.release()));
      return Role::kFirst;
    }
    // Only a taken name is worth retrying. With 5 attempts and 20 ms after each, the sleeps add up
    // to 100 ms.
    if (errno != EADDRINUSE) break;
    if (tell_first(addr, len)) return Role::kSecond;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::cerr << "verbix-pos: single-instance guard unavailable, starting anyway\n";
  // The guard is not set on this path, so a caller must allow for kFirst without one.
  return Role::kFirst;
}

SingleInstance::SingleInstance(int fd) : fd_(fd) {
  source_ = g_unix_fd_add(fd_, G_IO_IN, on_ready, this);
}

SingleInstance::~SingleInstance() {
  // The source goes first, so the loop does not poll a closed descriptor.
  if (source_ != 0) g_source_remove(source_);
  ::close(fd_);
}

gboolean SingleInstance::on_ready(gint fd, GIOCondition, gpointer self) {
  for (;;) {
    int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    ::close(client);  // the connection itself is the request
    auto* guard = static_cast<SingleInstance*>(self);
    if (guard->on_second_start_) guard->on_second_start_();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace verbix::shell
