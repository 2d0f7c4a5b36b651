/*
 * Creates the session store at once but the upload server only on demand, handing it shared
 * ownership of the same store.
 */
#include "core/photo_upload/photo_upload_state.h"

namespace verbix::photo_upload {

PhotoUploadState::PhotoUploadState(PhotoUploadOptions options)
    : options_(std::move(options)), sessions_(std::make_shared<SessionStore>(options_.clock)) {}

// The server runs from the first session until the process ends.
std::expected<std::uint16_t, std::string> PhotoUploadState::ensure_server() {
  try {
    std::lock_guard lock(server_mutex_);
    // Checked under the lock, so concurrent first calls start one server. A failed start leaves
    // server_ empty, and the next call tries again.
    if (!server_) {
      auto started = UploadServer::start(sessions_, options_.limits);
      if (!started) return std::unexpected(started.error());
      server_ = std::move(*started);
    }
    return server_->port();
  } catch (const std::exception&) {
    return std::unexpected(std::string(kServerUnavailableError));
  }
}

}  // namespace verbix::photo_upload
