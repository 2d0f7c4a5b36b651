// The one way work reaches the GTK main loop from anywhere in the host.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace verbix::shell {

// Called once by the thread that runs the main loop, before it runs.
void mark_main_thread();
bool on_main_thread();
// False once the main loop has ended: nothing posted will run any more.
void set_main_loop_alive(bool alive);
bool main_loop_alive();

// Runs `fn` on the main loop: at once when called from the main loop itself,
// otherwise as soon as the loop gets to it. The closure is destroyed there too
// (or never, if the loop has already ended).
void post_to_main(std::move_only_function<void()> fn);

// Runs `fn` on the main loop and returns its result: directly when called
// there, otherwise posted and waited for. After the loop ended the result is
// R{} (a failure for the window operations that use this).
template <class F>
auto call_on_main(F fn) -> decltype(fn()) {
  using R = decltype(fn());
  if (on_main_thread()) return fn();
  if (!main_loop_alive()) return R{};
  std::promise<R> done;
  auto result = done.get_future();
  post_to_main([&done, &fn] { done.set_value(fn()); });
  while (result.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout)
    if (!main_loop_alive()) return R{};
  return result.get();
}

}  // namespace verbix::shell
