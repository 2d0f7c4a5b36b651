// Collects the exit status of children the host started and never waits for.
// One host-owned thread polls the adopted pids with WNOHANG, so a long-running
// child (an open keyboard) never holds up the reaping of the others.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace verbix::support_tools {

class ChildReaper {
 public:
  static ChildReaper& instance();
  void adopt(pid_t pid);

  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

 private:
  ChildReaper();
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<pid_t> pending_;
  std::jthread thread_;  // last: starts after the members it uses exist
};

}  // namespace verbix::support_tools
