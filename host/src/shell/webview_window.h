// One top-level GTK window with its web view, as the core's Window.
//
// Operations may be called from any thread; they run on the main loop. The
// GTK objects belong to GTK: after the window is destroyed every operation
// reports failure.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "core/shell.h"

namespace verbix::shell {

class WebviewWindow : public Window {
 public:
  WebviewWindow(std::string label, GtkWindow* window, WebKitWebView* view);

  std::string label() const override { return label_; }
  bool minimize() override;
  bool unminimize() override;
  bool unmaximize() override;
  bool show() override;
  bool focus() override;
  bool set_decorations(bool on) override;
  bool set_fullscreen(bool on) override;
  std::optional<bool> is_fullscreen() override;
  std::optional<bool> is_maximized() override;
  std::optional<bool> is_visible() override;
  bool close() override;
  bool destroy() override;
  bool set_position(std::int32_t x, std::int32_t y) override;
  bool set_size(std::uint32_t width, std::uint32_t height) override;
  std::optional<MonitorInfo> current_monitor() override;

  // Main loop only.
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  void detach();  // the GTK window is gone
  void on_state_event(GdkWindowState state);
  // Events the page has subscribed to, counted per subscription.
  void add_listener(const std::string& event) { ++listeners_[event]; }
  void remove_listener(const std::string& event);
  void clear_listeners() { listeners_.clear(); }
  bool listens(const std::string& event) const { return listeners_.contains(event); }

 private:
  // A state change asked of the window manager is reported back later; until
  // then (bounded, in case no window manager answers) queries give the state
  // asked for, so a command reads back what it just did.
  struct Pending {
    bool value;
    std::chrono::steady_clock::time_point until;
  };
  std::optional<bool> pending(std::optional<Pending>& p);
  double scale_at(std::int32_t x, std::int32_t y) const;

  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
  std::map<std::string, int> listeners_;
  std::optional<Pending> pending_fullscreen_, pending_maximized_;
  bool fullscreen_requested_ = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> position_;  // physical pixels
};

// The monitor record of a GDK monitor, in physical pixels.
MonitorInfo monitor_info(GdkMonitor* monitor);

}  // namespace verbix::shell
