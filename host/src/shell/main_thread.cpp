/*
 * Runs closures on GLib's default main context and records which thread owns the loop.
 * post_to_main moves the closure to the heap, run_task calls it and free_task deletes it.
 */
#include "shell/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace verbix::shell {
namespace {

std::thread::id g_main_thread;
std::atomic<bool> g_alive{false};

using Task = std::move_only_function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  // Removes the source after one run, so a task is not repeated.
  return G_SOURCE_REMOVE;
}

void free_task(gpointer data) {
  delete static_cast<Task*>(data);
}

}  // namespace

void mark_main_thread() {
  g_main_thread = std::this_thread::get_id();
}
bool on_main_thread() {
  return std::this_thread::get_id() == g_main_thread;
}
void set_main_loop_alive(bool alive) {
  g_alive = alive;
}
bool main_loop_alive() {
  return g_alive;
}

void post_to_main(std::move_only_function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new Task(std::move(fn)),
                             free_task);
}

}  // namespace verbix::shell
