// The listener phones reach: all IPv4 interfaces, a port the system picks, one
// thread per connection so a slow phone never holds up another.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <thread>

#include "common/unique_fd.h"
#include "core/photo_upload/session_store.h"

namespace verbix::photo_upload {

inline constexpr int kListenBacklog = 128;
inline constexpr std::chrono::milliseconds kReadTimeout{15000};

class UploadServer {
 public:
  // Binds 0.0.0.0 on a system-assigned port and starts accepting. Errors are
  // the texts the page shows.
  static std::expected<std::unique_ptr<UploadServer>, std::string> start(
      std::shared_ptr<SessionStore> sessions,
      std::chrono::milliseconds read_timeout = kReadTimeout);

  // Stops accepting, cuts open connections short and waits for their threads.
  ~UploadServer();
  UploadServer(const UploadServer&) = delete;
  UploadServer& operator=(const UploadServer&) = delete;

  std::uint16_t port() const { return port_; }

  struct Shared;  // what connection threads share with the server

 private:
  UploadServer(UniqueFd listener, std::uint16_t port, std::shared_ptr<Shared> shared);
  void accept_loop();

  UniqueFd listener_;
  std::uint16_t port_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Serves one request on a connected socket and closes nothing (the caller owns
// the socket). Exposed for tests.
void serve_connection(int fd, SessionStore& sessions, std::chrono::milliseconds read_timeout);

}  // namespace verbix::photo_upload
