/*
 * Keeps upload sessions in a map behind one mutex. Expired entries are removed during create,
 * consume and with_session, so no timer is needed.
 */
#include "core/photo_upload/session_store.h"

namespace verbix::photo_upload {

SessionStore::SessionStore(Clock clock) : clock_(std::move(clock)) {}

void SessionStore::drop_expired() {
  // The caller must hold mutex_. A session exactly 900 seconds old is already gone.
  auto now = clock_();
  std::erase_if(sessions_,
                [&](const auto& entry) { return now - entry.second.created >= kSessionLifetime; });
}

void SessionStore::create(std::string id) {
  std::lock_guard lock(mutex_);
  drop_expired();
  // An id used again starts over with no images and a new lifetime.
  sessions_.insert_or_assign(std::move(id), Session{{}, clock_()});
}

std::optional<std::vector<std::string>> SessionStore::consume(std::string_view id) {
  std::lock_guard lock(mutex_);
  drop_expired();
  auto it = sessions_.find(id);
  if (it == sessions_.end() || it->second.images.empty()) return std::nullopt;
  // Moved out first, because erasing the entry destroys its vector.
  auto images = std::move(it->second.images);
  sessions_.erase(it);
  return images;
}

bool SessionStore::with_session(std::string_view id,
                                const std::function<void(std::vector<std::string>&)>& fn) {
  std::lock_guard lock(mutex_);
  drop_expired();
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return false;
  // fn must not call back into the store: the mutex is not recursive.
  fn(it->second.images);
  return true;
}

std::size_t SessionStore::size() {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace verbix::photo_upload
