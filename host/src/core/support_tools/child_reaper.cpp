/*
 * Reaps started children on one background thread. `adopt` puts a pid on the list under the mutex
 * and wakes the loop, which sleeps while the list is empty and otherwise polls the pids about five
 * times a second.
 */
#include "core/support_tools/child_reaper.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace verbix::support_tools {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

// True once `pid` is gone: reaped now, or not ours to reap (SIGCHLD ignored).
bool collected(pid_t pid) {
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) return true;
  return r < 0 && errno != EINTR;
}

}  // namespace

ChildReaper& ChildReaper::instance() {
  static ChildReaper reaper;
  return reaper;
}

ChildReaper::ChildReaper() : thread_([this](std::stop_token stop) { run(stop); }) {}

void ChildReaper::adopt(pid_t pid) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(pid);
  }
  wake_.notify_one();
}

void ChildReaper::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (pending_.empty()) {
      wake_.wait(lock, stop, [this] { return !pending_.empty(); });
      continue;
    }
    std::erase_if(pending_, collected);
    // The predicate stays false, so a newly adopted pid does not cut the pause short; a stop
    // request does.
    wake_.wait_for(lock, stop, kPollInterval, [] { return false; });
  }
}

}  // namespace verbix::support_tools
