/*
 * Runs the windowed program: it reads the options, lets only one normal instance continue, builds
 * the shell with its command bridge and asset scheme, and stays in the GTK main loop until the
 * last window closes. In a normal start the main window is made at once; in automation mode it is
 * made when the driver first asks for a view. GTK and GLib callbacks receive the App as a raw
 * pointer, so it has to stay in place while they can fire.
 */
#include "shell/app.h"

#include <gtk/gtk.h>
#include <time.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/command_registry.h"
#include "app/services.h"
#include "core/app_config.h"
#include "core/assets/asset_table.h"
#include "core/paths.h"
#include "core/task_pool.h"
#include "shell/asset_scheme.h"
#include "shell/bridge.h"
#include "shell/gtk_shell.h"
#include "shell/main_thread.h"
#include "shell/options.h"
#include "shell/single_instance.h"

namespace verbix::shell {

// Generated at build time by verbix-asset-pack.
assets::AssetTable ui_assets();
assets::AssetTable placeholder_assets();

namespace {

constexpr std::string_view kStartFailure = "error while running Verbix POS";
constexpr guint kWatchdogSeconds = 10;
constexpr int kMainWidth = 1280, kMainHeight = 800;
constexpr int kMainMinWidth = 1100, kMainMinHeight = 680;
constexpr std::size_t kAsyncWorkers = 2;

// "scheme://host[:port]/" of a URL.
std::string origin_prefix(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  auto slash = url.find('/', scheme_end + 3);
  return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

std::int64_t monotonic_ns() {
  timespec ts;
  // CLOCK_MONOTONIC is not moved by changes to the wall clock, so readings can be subtracted from
  // each other.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

class App {
 public:
  // The order follows the dependencies: services go into the state first, the bridge needs the
  // shell and the pool, and the asset scheme needs the shell and the bridge.
  explicit App(Options options) : options_(std::move(options)) {
    install_services(state_);
    ShellSettings settings{.website_data_dir = data_dir_ / "webview",
                           .website_cache_dir = std::filesystem::path(g_get_user_cache_dir()) /
                                                config::kIdentifier / "webview",
                           .automation = options_.automation,
                           .trusted_prefixes = {std::string(config::kAppOrigin) + "/"}};
    // A start address given in the options has its whole origin trusted, not just that one page.
    if (options_.start_url) settings.trusted_prefixes.push_back(origin_prefix(*options_.start_url));
    shell_ = std::make_unique<GtkShell>(std::move(settings), state_);
    pool_ = std::make_unique<TaskPool>(kAsyncWorkers);
    bridge_ =
        std::make_unique<Bridge>(command_table(), state_, *shell_, data_dir_, config_dir_, *pool_);
    // The shell has to exist before the bridge can be built on it, so it learns of the bridge
    // afterwards.
    shell_->set_bridge(bridge_.get());
    scheme_ = std::make_unique<AssetScheme>(
        options_.blank_page ? placeholder_assets() : ui_assets(), *shell_, *bridge_);
    scheme_->install(shell_->context());
    shell_->set_on_last_window_closed([] { gtk_main_quit(); });
  }

  ~App() {
    // The timer holds a raw pointer to this object and must not fire once it is gone.
    if (watchdog_ != 0) g_source_remove(watchdog_);
    // Queued async commands finish before the objects they use go away.
    pool_.reset();
  }

  void start() {
    // Under automation no window is opened here; on_create_web_view() makes it when the session
    // asks for one.
    if (options_.automation)
      g_signal_connect(shell_->context(), "automation-started", G_CALLBACK(on_automation_started),
                       this);
    else
      create_main_window(false);
  }

  // A later start of the program: bring the main window forward.
  void bring_forward() {
    auto w = shell_->find_window(config::kMainWindowLabel);
    if (!w) return;
    w->unminimize();
    w->show();
    w->focus();
  }

 private:
  std::shared_ptr<WebviewWindow> create_main_window(bool automation_view) {
    std::string url = options_.start_url.value_or(std::string(config::kAppOrigin) + "/" +
                                                  std::string(config::kFrontendEntry));
    auto w = shell_->open_window(std::string(config::kMainWindowLabel), url,
                                 std::string(config::kWindowTitle), kMainWidth, kMainHeight,
                                 automation_view);
    GdkGeometry hints{};
    hints.min_width = kMainMinWidth;
    hints.min_height = kMainMinHeight;
    // GTK reads only the fields named by the flags, so the minimum size needs GDK_HINT_MIN_SIZE to
    // count.
    gtk_window_set_geometry_hints(w->gtk_window(), nullptr, &hints, GDK_HINT_MIN_SIZE);
    w->set_decorations(false);
    w->set_fullscreen(true);
    if (options_.print_startup_timing)
      g_signal_connect(w->gtk_window(), "map-event", G_CALLBACK(on_first_map), this);
    set_up();
    return w;
  }

  // Runs once the main window exists.
  void set_up() {
    // A timer that is still pending is kept, so there is at most one. Once it has fired the id is
    // 0 again, and a main window created later gets a new one.
    if (watchdog_ != 0) return;
    // A UI that never reports ready still gets a visible window.
    watchdog_ = g_timeout_add_seconds(kWatchdogSeconds, on_watchdog, this);
  }

  static gboolean on_watchdog(gpointer self) {
    auto* app = static_cast<App*>(self);
    // Returning G_SOURCE_REMOVE ends the source, so its id is cleared here; otherwise the
    // destructor would try to remove a timer that no longer exists.
    app->watchdog_ = 0;
    // Visibility that cannot be read counts as hidden, so in doubt the window is shown.
    if (auto w = app->shell_->find_window(config::kMainWindowLabel))
      if (!w->is_visible().value_or(false)) w->show();
    return G_SOURCE_REMOVE;
  }

  static gboolean on_first_map(GtkWidget* widget, GdkEvent*, gpointer self) {
    std::printf("startup-shown-ns %lld\n", static_cast<long long>(monotonic_ns()));
    // When stdout is a pipe it is block-buffered, and a reader would not see the line until much
    // later.
    std::fflush(stdout);
    // A window is mapped again after being hidden; disconnecting keeps this to the first time.
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), self);
    return FALSE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(config::kWindowTitle).c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // "1.1.58" gives 1, 1 and 58. Parts that are missing or unreadable stay 0.
    std::sscanf(std::string(config::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    auto* app = static_cast<App*>(self);
    std::shared_ptr<WebviewWindow> w;
    // The first view becomes the main window, so tests drive the real interface. Later ones are
    // blank and labelled "automation-1", "automation-2" and so on.
    if (!app->shell_->find_window(config::kMainWindowLabel)) {
      w = app->create_main_window(true);
    } else {
      w = app->shell_->open_window("automation-" + std::to_string(++app->extra_views_),
                                   "about:blank", std::string(config::kWindowTitle), kMainWidth,
                                   kMainHeight, true);
      // A blank page will not send window_mark_ready, and the watchdog looks only at the main
      // window, so this one is shown directly.
      gtk_widget_show(GTK_WIDGET(w->gtk_window()));
    }
    // The driver ends a session by closing its views; that is not a user's
    // close request, so the close guard does not apply.
    g_signal_connect(w->view(), "close", G_CALLBACK(on_view_close), nullptr);
    return w->view();
  }

  static void on_view_close(WebKitWebView* view, gpointer) {
    // Destroying the toplevel sends no delete-event, the signal with which GTK asks whether a
    // window may close.
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  }

  Options options_;
  // Declared before the shell and the bridge, which are given references to it, so it is destroyed
  // after them.
  ManagedState state_;
  std::filesystem::path data_dir_ = default_data_dir();
  std::filesystem::path config_dir_ = default_config_dir();
  std::unique_ptr<GtkShell> shell_;
  std::unique_ptr<TaskPool> pool_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<AssetScheme> scheme_;
  guint watchdog_ = 0;
  int extra_views_ = 0;
};

}  // namespace

// Exit codes: 2 for bad options, 1 when the display or the shell cannot be started, 0 after a
// normal run or when another instance is already running.
int run_window_mode(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << "verbix-pos: " << options.error() << "\n";
    return 2;
  }
  // The guard comes first, so a second start exits before it makes any window.
  std::unique_ptr<SingleInstance> guard;
  // Automation runs skip the guard, so they can start beside a running till; `guard` then stays
  // null, hence the tests below.
  if (!options->automation &&
      SingleInstance::acquire(single_instance_name(), guard) == SingleInstance::Role::kSecond)
    return 0;

  g_set_prgname("verbix-pos");
  g_set_application_name(std::string(config::kWindowTitle).c_str());
  // Unlike gtk_init(), this returns false instead of ending the process, so the failure can be
  // reported here.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << kStartFailure << ": cannot open the display\n";
    return 1;
  }
  mark_main_thread();
  std::unique_ptr<App> app;
  try {
    app = std::make_unique<App>(std::move(*options));
    app->start();
  } catch (const std::exception& e) {
    std::cerr << kStartFailure << ": " << e.what() << "\n";
    return 1;
  }
  // The callback refers to the local `app`, so it is removed after the main loop, before `app` is
  // destroyed.
  if (guard) guard->on_second_start([&app] { app->bring_forward(); });
  set_main_loop_alive(true);
  gtk_main();
  set_main_loop_alive(false);
  if (guard) guard->on_second_start(nullptr);
  return 0;
}

}  // namespace verbix::shell
