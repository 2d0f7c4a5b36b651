// Upload sessions: one per QR code shown at the till, alive for 15 minutes,
// holding the photos the phone sent until the page takes them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::photo_upload {

inline constexpr std::chrono::seconds kSessionLifetime{900};
inline constexpr std::size_t kMaxImages = 3;

class SessionStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit SessionStore(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // Every call first drops sessions past their lifetime.
  void create(std::string id);
  // The images of a session that has some; the session is gone afterwards.
  // Nothing for an unknown, expired or still empty session (which stays).
  std::optional<std::vector<std::string>> consume(std::string_view id);
  // Runs `fn` on a live session's images with the store locked; false when the
  // session is unknown or expired.
  bool with_session(std::string_view id, const std::function<void(std::vector<std::string>&)>& fn);
  std::size_t size();

 private:
  struct Session {
    std::vector<std::string> images;
    std::chrono::steady_clock::time_point created;
  };
  void drop_expired();

  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, Session, std::less<>> sessions_;
};

}  // namespace verbix::photo_upload
