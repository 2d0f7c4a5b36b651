// An in-memory shell for core tests: windows keep flags and a call log,
// monitors are whatever the test sets, emitted events are recorded.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/shell.h"

namespace verbix::test {

// The operations log a name and report success; all but focus also change a public field, so a
// test can check both the order of calls and the end state. In the comma expressions log runs
// first, then the assignment, and the last operand is the result.
class FakeWindow : public Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  bool minimize() override { return log("minimize"), minimized = true; }
  // The assignment yields false, so the negation makes the call report success.
  bool unminimize() override { return log("unminimize"), !(minimized = false); }
  bool unmaximize() override { return log("unmaximize"), !(maximized = false); }
  bool show() override { return log("show"), visible = true; }
  bool focus() override { return log("focus"), true; }
  bool set_decorations(bool on) override {
    return log(on ? "decorations:on" : "decorations:off"), decorated = on, true;
  }
  bool set_fullscreen(bool on) override {
    return log(on ? "fullscreen:on" : "fullscreen:off"), fullscreen = on, true;
  }
  std::optional<bool> is_fullscreen() override { return fullscreen; }
  std::optional<bool> is_maximized() override { return maximized; }
  std::optional<bool> is_visible() override { return visible; }
  // close and destroy only mark the window; the object stays, and FakeShell::find_window stops
  // returning it.
  bool close() override { return log("close"), closed = true; }
  bool destroy() override { return log("destroy"), closed = true; }
  bool set_position(std::int32_t nx, std::int32_t ny) override {
    return log("position"), x = nx, y = ny, true;
  }
  bool set_size(std::uint32_t w, std::uint32_t h) override {
    return log("size"), width = w, height = h, true;
  }
  std::optional<MonitorInfo> current_monitor() override { return monitor; }

  std::string label_;
  bool minimized = false, maximized = false, visible = false, decorated = false;
  // `fullscreen` starts true, so a window from add_window is fullscreen, while create_window
  // clears the flag.
  bool fullscreen = true, closed = false;
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  std::optional<MonitorInfo> monitor;
  std::vector<std::string> calls;

 private:
  void log(std::string what) { calls.push_back(std::move(what)); }
};

struct EmittedEvent {
  std::string target;  // empty: all pages
  std::string event;
  json payload;
};

// Windows are kept by label and shared with the test, which can still inspect one after it was
// closed. The mutex is taken by the emit methods and guards `events` alone, so a test that reads
// `events` while other threads emit must take it too.
class FakeShell : public Shell {
 public:
  std::shared_ptr<Window> find_window(std::string_view label) override {
    auto it = windows.find(std::string(label));
    // A closed window counts as gone though it is still in the map.
    if (it == windows.end() || it->second->closed) return nullptr;
    return it->second;
  }
  std::expected<std::shared_ptr<Window>, std::string> create_window(
      const WindowSpec& spec) override {
    // A non-empty create_error makes creation fail before anything is added to `created` or
    // `windows`.
    if (!create_error.empty()) return std::unexpected(create_error);
    auto w = std::make_shared<FakeWindow>(spec.label);
    w->fullscreen = false;
    created.push_back(spec);
    // A second window with the same label takes the place of the first in the map.
    windows[spec.label] = w;
    return w;
  }
  std::expected<std::vector<MonitorInfo>, std::string> monitors() override { return monitor_list; }
  void emit_all(std::string_view event, const json& payload) override {
    std::lock_guard lock(mutex);
    events.push_back({"", std::string(event), payload});
  }
  void emit_to(std::string_view label, std::string_view event, const json& payload) override {
    std::lock_guard lock(mutex);
    events.push_back({std::string(label), std::string(event), payload});
  }

  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    auto w = std::make_shared<FakeWindow>(label);
    windows[label] = w;
    return w;
  }
  // Returns closed windows too, unlike find_window, so the call log can be read after a close.
  std::shared_ptr<FakeWindow> window(const std::string& label) { return windows[label]; }

  std::map<std::string, std::shared_ptr<FakeWindow>> windows;
  std::vector<MonitorInfo> monitor_list;
  std::vector<WindowSpec> created;
  std::string create_error;
  std::mutex mutex;
  std::vector<EmittedEvent> events;
};

}  // namespace verbix::test
