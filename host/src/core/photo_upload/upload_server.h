// The listener phones reach: all IPv4 interfaces, a port the system picks.
// One thread watches every connection and a small pool reads the uploads, so a
// crowd of idle or trickling connections costs descriptors up to a cap and no
// threads, and cannot keep a phone from being served.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "core/photo_upload/server_limits.h"
#include "core/photo_upload/session_store.h"

namespace verbix::photo_upload {

inline constexpr int kListenBacklog = 128;

class UploadServer {
 public:
  // Binds 0.0.0.0 on a system-assigned port and starts serving. Errors are
  // the texts the page shows.
  static std::expected<std::unique_ptr<UploadServer>, std::string> start(
      std::shared_ptr<SessionStore> sessions, ServerLimits limits = {});

  // Stops serving, closes every connection and waits for the threads.
  ~UploadServer();
  UploadServer(const UploadServer&) = delete;
  UploadServer& operator=(const UploadServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  class Loop;  // watches the connections, on a thread of its own

  UploadServer(std::uint16_t port, std::unique_ptr<Loop> loop);

  std::uint16_t port_;
  std::unique_ptr<Loop> loop_;
};

}  // namespace verbix::photo_upload
