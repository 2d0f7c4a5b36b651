// One host per user: the first process holds an abstract Unix socket named
// after the user id; a second start connects to it, which tells the first to
// bring its window forward, and exits. The kernel frees the name when the
// holder dies, so nothing stale is left behind.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <string>

namespace verbix::shell {

class SingleInstance {
 public:
  enum class Role { kFirst, kSecond };

  // kSecond: another instance was told to come forward; this one should exit.
  static Role acquire(const std::string& name, std::unique_ptr<SingleInstance>& guard);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Runs on the main loop for every later start.
  void on_second_start(std::function<void()> fn) { on_second_start_ = std::move(fn); }

 private:
  explicit SingleInstance(int fd);
  static gboolean on_ready(gint fd, GIOCondition condition, gpointer self);

  int fd_;
  unsigned source_ = 0;
  std::function<void()> on_second_start_;
};

// "app.verbix.pos-<uid>".
std::string single_instance_name();

}  // namespace verbix::shell
