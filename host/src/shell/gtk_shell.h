// The GTK/WebKit implementation of the core's Shell: the web context every
// window shares, the windows by label, monitors, and events into pages.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/managed_state.h"
#include "core/shell.h"
#include "shell/gobject_ptr.h"
#include "shell/webview_window.h"

namespace verbix::shell {

class Bridge;

struct ShellSettings {
  std::filesystem::path website_data_dir;
  std::filesystem::path website_cache_dir;
  bool automation = false;
  // Pages whose URL starts with one of these may use the bridge.
  std::vector<std::string> trusted_prefixes;
};

class GtkShell : public Shell {
 public:
  GtkShell(ShellSettings settings, ManagedState& state);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  void set_bridge(Bridge* bridge) { bridge_ = bridge; }
  // Runs when the last window is gone.
  void set_on_last_window_closed(std::function<void()> fn) { on_last_closed_ = std::move(fn); }

  std::shared_ptr<Window> find_window(std::string_view label) override;
  std::expected<std::shared_ptr<Window>, std::string> create_window(
      const WindowSpec& spec) override;
  std::expected<std::vector<MonitorInfo>, std::string> monitors() override;
  void emit_all(std::string_view event, const json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const json& payload) override;

  // Main loop only. A hidden window with its web view loading `url`; a view
  // controlled by automation when `automation_view`.
  std::shared_ptr<WebviewWindow> open_window(const std::string& label, const std::string& url,
                                             const std::string& title, int width, int height,
                                             bool automation_view = false);
  std::shared_ptr<WebviewWindow> window_of(WebKitWebView* view);
  // Whether the page now in `view` may call the host.
  bool trusted(WebKitWebView* view) const;
  WebKitWebContext* context() const { return context_.get(); }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_message(WebKitUserContentManager* ucm, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer binding);
  std::shared_ptr<WebviewWindow> window_of(GtkWidget* widget);
  void deliver(const std::string& label, const std::string& event, const std::string& script);

  ShellSettings settings_;
  ManagedState& state_;
  Bridge* bridge_ = nullptr;
  std::function<void()> on_last_closed_;
  GObjectPtr<WebKitWebContext> context_;
  std::mutex mutex_;  // guards windows_: find_window may come from worker threads
  std::map<std::string, std::shared_ptr<WebviewWindow>, std::less<>> windows_;
};

}  // namespace verbix::shell
