/*
 * Carries out window operations on the main loop, whichever thread asks. Each one goes through
 * call_on_main and first checks window_, which detach clears; false or nullopt therefore also
 * covers a window that is gone or a loop that has ended. The window manager applies state changes
 * later, so a requested state is kept as pending and reported until on_state_event confirms it or
 * it expires. Positions and sizes are in device pixels at this interface and divided by the
 * monitor scale for GTK.
 */
#include "shell/webview_window.h"

#include <cmath>

#include "shell/main_thread.h"

namespace verbix::shell {
namespace {

// How long a requested state is reported when no confirming event arrives.
constexpr auto kPendingFor = std::chrono::milliseconds(1500);

// A window that is not realized has no GdkWindow yet and reads as having no state flags.
GdkWindowState window_state(GtkWindow* w) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  return g != nullptr ? gdk_window_get_state(g) : GdkWindowState{};
}

bool mapped(GtkWindow* w) {
  return gtk_widget_get_mapped(GTK_WIDGET(w));
}

}  // namespace

// GDK gives geometry in scaled units, so it is multiplied back to device pixels: a monitor at x
// 1920, 1920 wide with scale 2, is reported at x 3840 and 3840 wide. A missing model becomes an
// empty name.
MonitorInfo monitor_info(GdkMonitor* monitor) {
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return MonitorInfo{.name = model != nullptr ? model : "",
                     .x = r.x * scale,
                     .y = r.y * scale,
                     .width = static_cast<std::uint32_t>(r.width * scale),
                     .height = static_cast<std::uint32_t>(r.height * scale),
                     .scale_factor = static_cast<double>(scale),
                     .primary = gdk_monitor_is_primary(monitor) != FALSE};
}

WebviewWindow::WebviewWindow(std::string label, GtkWindow* window, WebKitWebView* view)
    : label_(std::move(label)), window_(window), view_(view) {}

void WebviewWindow::detach() {
  window_ = nullptr;
  view_ = nullptr;
  listeners_.clear();
}

// Subscriptions are counted: from a count of 2 the first removal leaves 1 and the entry stays, the
// second erases it. An unknown event is ignored.
void WebviewWindow::remove_listener(const std::string& event) {
  auto it = listeners_.find(event);
  if (it != listeners_.end() && --it->second <= 0) listeners_.erase(it);
}

// Only an event that shows the requested value ends the wait. One that still shows the old value,
// sent for some other change, leaves it pending.
void WebviewWindow::on_state_event(GdkWindowState state) {
  if (pending_fullscreen_ &&
      pending_fullscreen_->value == ((state & GDK_WINDOW_STATE_FULLSCREEN) != 0))
    pending_fullscreen_.reset();
  if (pending_maximized_ &&
      pending_maximized_->value == ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0))
    pending_maximized_.reset();
}

// An expired request is dropped here, on the next query, and nullopt sends the caller to the real
// window state.
std::optional<bool> WebviewWindow::pending(std::optional<Pending>& p) {
  if (!p) return std::nullopt;
  if (std::chrono::steady_clock::now() > p->until) {
    p.reset();
    return std::nullopt;
  }
  return p->value;
}

bool WebviewWindow::minimize() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    gtk_window_iconify(window_);
    return true;
  });
}

bool WebviewWindow::unminimize() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    gtk_window_deiconify(window_);
    return true;
  });
}

bool WebviewWindow::unmaximize() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    // Pending is set only for a real change on a mapped window; otherwise no event would confirm
    // it and the value would linger until it expired.
    if (mapped(window_) && (window_state(window_) & GDK_WINDOW_STATE_MAXIMIZED) != 0)
      pending_maximized_ = Pending{false, std::chrono::steady_clock::now() + kPendingFor};
    gtk_window_unmaximize(window_);
    return true;
  });
}

bool WebviewWindow::show() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    gtk_widget_show(GTK_WIDGET(window_));
    return true;
  });
}

bool WebviewWindow::focus() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    gtk_window_present(window_);
    // Presenting the window is not enough for typing: the view needs the focus so keys reach the
    // page.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return true;
  });
}

bool WebviewWindow::set_decorations(bool on) {
  return call_on_main([this, on] {
    if (window_ == nullptr) return false;
    gtk_window_set_decorated(window_, on);
    return true;
  });
}

bool WebviewWindow::set_fullscreen(bool on) {
  return call_on_main([this, on] {
    if (window_ == nullptr) return false;
    // Remembered even when nothing changes yet, because is_fullscreen answers with it before the
    // window is mapped.
    fullscreen_requested_ = on;
    if (mapped(window_) && ((window_state(window_) & GDK_WINDOW_STATE_FULLSCREEN) != 0) != on)
      pending_fullscreen_ = Pending{on, std::chrono::steady_clock::now() + kPendingFor};
    if (!on) {
      gtk_window_unfullscreen(window_);
      return true;
    }
    // A window placed on a monitor goes full screen there, not where the
    // window manager happens to have it.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    if (position_) {
      int n = gdk_display_get_n_monitors(display);
      for (int i = 0; i < n; ++i) {
        MonitorInfo m = monitor_info(gdk_display_get_monitor(display, i));
        // The right and bottom edges are exclusive: with two monitors 1920 wide side by side, x
        // 1920 belongs to the second. The 64-bit sum avoids mixing signed and unsigned values.
        if (position_->first >= m.x && position_->first < m.x + std::int64_t{m.width} &&
            position_->second >= m.y && position_->second < m.y + std::int64_t{m.height}) {
          gtk_window_fullscreen_on_monitor(window_, gtk_widget_get_screen(GTK_WIDGET(window_)), i);
          return true;
        }
      }
    }
    // Used when no position was set or when it lies on none of the monitors.
    gtk_window_fullscreen(window_);
    return true;
  });
}

std::optional<bool> WebviewWindow::is_fullscreen() {
  return call_on_main([this]() -> std::optional<bool> {
    if (window_ == nullptr) return std::nullopt;
    // The window manager may not have acted yet, so the requested value wins over the current
    // flags.
    if (auto p = pending(pending_fullscreen_)) return p;
    // Before the window is mapped the request is all there is.
    if (!mapped(window_)) return fullscreen_requested_;
    return (window_state(window_) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  });
}

std::optional<bool> WebviewWindow::is_maximized() {
  return call_on_main([this]() -> std::optional<bool> {
    if (window_ == nullptr) return std::nullopt;
    if (auto p = pending(pending_maximized_)) return p;
    return gtk_window_is_maximized(window_) != FALSE;
  });
}

std::optional<bool> WebviewWindow::is_visible() {
  return call_on_main([this]() -> std::optional<bool> {
    if (window_ == nullptr) return std::nullopt;
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  });
}

// Goes through the delete event, so GtkShell::on_delete can still refuse it; true means only that
// the close was requested.
bool WebviewWindow::close() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    gtk_window_close(window_);
    return true;
  });
}

// Skips the delete event, so nothing can refuse it. The destroy signal reaches
// GtkShell::on_destroy, which detaches this object.
bool WebviewWindow::destroy() {
  return call_on_main([this] {
    if (window_ == nullptr) return false;
    gtk_widget_destroy(GTK_WIDGET(window_));
    return true;
  });
}

// Takes device pixels, as monitor_info reports them. A point outside the monitors, or no display,
// gives 1.0, which leaves coordinates unscaled.
double WebviewWindow::scale_at(std::int32_t x, std::int32_t y) const {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return 1.0;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    MonitorInfo m = monitor_info(gdk_display_get_monitor(display, i));
    if (x >= m.x && x < m.x + std::int64_t{m.width} && y >= m.y && y < m.y + std::int64_t{m.height})
      return m.scale_factor;
  }
  return 1.0;
}

bool WebviewWindow::set_position(std::int32_t x, std::int32_t y) {
  return call_on_main([this, x, y] {
    if (window_ == nullptr) return false;
    // Kept in device pixels, because set_fullscreen and set_size use it later to find the monitor.
    position_ = {x, y};
    double s = scale_at(x, y);
    // GTK expects scaled units: x 3840 on a monitor with scale 2 becomes 1920.
    gtk_window_move(window_, static_cast<int>(std::lround(x / s)),
                    static_cast<int>(std::lround(y / s)));
    return true;
  });
}

bool WebviewWindow::set_size(std::uint32_t width, std::uint32_t height) {
  return call_on_main([this, width, height] {
    if (window_ == nullptr || width == 0 || height == 0) return false;
    // A set position decides the scale, since the widget's own factor may still be that of another
    // monitor before the move takes effect.
    double s = position_ ? scale_at(position_->first, position_->second)
                         : static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
    // Keeps at least 1 after rounding: a width of 1 at scale 3 rounds to 0 and becomes 1.
    gtk_window_resize(window_, std::max(1, static_cast<int>(std::lround(width / s))),
                      std::max(1, static_cast<int>(std::lround(height / s))));
    return true;
  });
}

std::optional<MonitorInfo> WebviewWindow::current_monitor() {
  return call_on_main([this]() -> std::optional<MonitorInfo> {
    if (window_ == nullptr) return std::nullopt;
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window_));
    // Before the window is realized there is no GdkWindow to locate, so no monitor is reported.
    if (g == nullptr) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(gdk_window_get_display(g), g);
    if (m == nullptr) return std::nullopt;
    return monitor_info(m);
  });
}

}  // namespace verbix::shell
