// What the core needs from the webview window shell. The GTK shell implements
// it; headless runs have none, and tests inject fakes.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "common/json.h"

namespace verbix {

// One monitor as the shell reports it, in physical pixels.
struct MonitorInfo {
  std::string name;  // empty when the system gives none
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
  bool primary = false;
};

// Operations on one top-level window. Each returns false (or nullopt) when the
// shell reports a failure; none of them throws.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual bool minimize() = 0;
  virtual bool unminimize() = 0;
  virtual bool unmaximize() = 0;
  virtual bool show() = 0;
  virtual bool focus() = 0;
  virtual bool set_decorations(bool on) = 0;
  virtual bool set_fullscreen(bool on) = 0;
  virtual std::optional<bool> is_fullscreen() = 0;
  virtual std::optional<bool> is_maximized() = 0;
  virtual std::optional<bool> is_visible() = 0;
  // Asks the window to close, as a user would; the close guard still applies.
  virtual bool close() = 0;
  // Closes the window at once, without the close guard: for windows the host
  // itself manages (the customer display), never for a user's close.
  virtual bool destroy() = 0;
  virtual bool set_position(std::int32_t x, std::int32_t y) = 0;
  virtual bool set_size(std::uint32_t width, std::uint32_t height) = 0;
  // The monitor the window is on now, or nullopt when unknown.
  virtual std::optional<MonitorInfo> current_monitor() = 0;
};

struct WindowSpec {
  std::string label;
  std::string page;  // path and query under the app origin, e.g. "index.html?x=1"
  std::string title;
  double width = 0;  // logical units
  double height = 0;
  std::optional<std::int32_t> x, y;  // physical pixels
};

class Shell {
 public:
  virtual ~Shell() = default;
  virtual std::shared_ptr<Window> find_window(std::string_view label) = 0;
  virtual std::expected<std::shared_ptr<Window>, std::string> create_window(
      const WindowSpec& spec) = 0;
  // Monitors in the system's order.
  virtual std::expected<std::vector<MonitorInfo>, std::string> monitors() = 0;
  // Events into pages; callable from any thread.
  virtual void emit_all(std::string_view event, const json& payload) = 0;
  virtual void emit_to(std::string_view label, std::string_view event, const json& payload) = 0;
};

}  // namespace verbix
