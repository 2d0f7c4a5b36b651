// The photo upload store kept in the managed state: the sessions and, from the
// first session on, the running server.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "core/photo_upload/lan_address.h"
#include "core/photo_upload/session_store.h"
#include "core/photo_upload/upload_server.h"

namespace verbix::photo_upload {

inline constexpr std::string_view kServerUnavailableError = "сервер загрузки фото недоступен";
inline constexpr std::string_view kStoreUnavailableError = "хранилище загрузки фото недоступно";

struct PhotoUploadOptions {
  SessionStore::Clock clock = [] { return std::chrono::steady_clock::now(); };
  std::string lan_probe_address = std::string(kDefaultProbeAddress);
  ServerLimits limits = {};
};

class PhotoUploadState {
 public:
  PhotoUploadState() : PhotoUploadState(PhotoUploadOptions{}) {}
  explicit PhotoUploadState(PhotoUploadOptions options);

  const PhotoUploadOptions& options() const { return options_; }
  SessionStore& sessions() { return *sessions_; }
  // Starts the server on first use; the port it listens on.
  std::expected<std::uint16_t, std::string> ensure_server();

 private:
  PhotoUploadOptions options_;
  std::shared_ptr<SessionStore> sessions_;
  std::mutex server_mutex_;
  std::unique_ptr<UploadServer> server_;
};

}  // namespace verbix::photo_upload
