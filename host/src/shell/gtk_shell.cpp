/*
 * Creates the windows around one shared web context and routes signals and events between them and
 * the host. A page's message goes from on_message through the label lookup and the URL check to
 * the bridge; an event goes the other way, from emit_all or emit_to through deliver into the
 * pages. Until set_bridge has been called, page messages are answered with an error. Lookups hand
 * out shared pointers, so a handle can outlive its window; detach then leaves it empty.
 */
#include "shell/gtk_shell.h"

#include <cmath>

#include "core/app_config.h"
#include "core/window/commands.h"
#include "shell/bridge.h"
#include "shell/main_thread.h"
#include "shell/window_icon.h"

namespace verbix::shell {

// The extern is needed because a const at namespace scope is otherwise private to its file.
// open_window passes data() as a C string, so the text must end with a NUL.
extern const std::string_view kBridgeScript;

namespace {

// GdkRGBA channels run from 0 to 1; the .0 keeps the division from being done in integers, which
// would give 0.
constexpr GdkRGBA kBackground{245 / 255.0, 248 / 255.0, 252 / 255.0, 1.0};  // #F5F8FC

// Which shell and window label a view's message handler belongs to.
struct Binding {
  // The handler keeps the label instead of a window pointer, so a late message finds no map entry
  // rather than a destroyed window.
  GtkShell* shell;
  std::string label;
};

// Called by GLib when the signal closure is released, which ties the binding's lifetime to the
// handler.
void free_binding(gpointer data, GClosure*) {
  delete static_cast<Binding*>(data);
}

// Uses the same colour as kBackground, so the window matches a view that has not painted a page
// yet.
void paint_background(GtkWidget* window) {
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), "window { background-color: #F5F8FC; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The && makes the script do nothing in a page without the dispatch function. The event is encoded
// as a JSON string, so quotes in it cannot end the literal: event a with payload {"n":1} ends in
// ("a", {"n":1});
std::string dispatch_script(std::string_view event, const json& payload) {
  // ASCII-only JSON is also a valid JavaScript expression.
  return "window.__verbixHostDispatch && window.__verbixHostDispatch(" +
         json(std::string(event)).dump(-1, ' ', true) + ", " + payload.dump(-1, ' ', true) + ");";
}

}  // namespace

GtkShell::GtkShell(ShellSettings settings, ManagedState& state)
    : settings_(std::move(settings)), state_(state) {
  // The directories are fixed when the data manager is made, so they are set before the context
  // that uses it.
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", settings_.website_data_dir.c_str(), "base-cache-directory",
      settings_.website_cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  if (settings_.automation) webkit_web_context_set_automation_allowed(context_.get(), TRUE);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Registering the scheme as secure lets its pages count as secure content, and the next line
  // lets requests to it take part in CORS. Both apply to the whole context, hence to the windows
  // sharing it.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

GtkShell::~GtkShell() {
  std::map<std::string, std::shared_ptr<WebviewWindow>, std::less<>> windows;
  {
    std::lock_guard lock(mutex_);
    // Emptying the map under the lock makes lookups from other threads find nothing before the
    // windows are destroyed, and the GTK calls below run without the lock.
    windows.swap(windows_);
  }
  for (auto& [label, w] : windows) {
    if (GtkWindow* gw = w->gtk_window()) {
      // Disconnected before the destroy, so on_destroy does not run and a shutdown does not
      // trigger the last-window callback.
      g_signal_handlers_disconnect_by_data(gw, this);
      gtk_widget_destroy(GTK_WIDGET(gw));
    }
    // Someone may still hold the shared pointer; with its pointers cleared, its operations report
    // failure instead of touching a dead widget.
    w->detach();
  }
}

std::shared_ptr<WebviewWindow> GtkShell::open_window(const std::string& label,
                                                     const std::string& url,
                                                     const std::string& title, int width,
                                                     int height, bool automation_view) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // Injected at document start so the bridge exists before the page's own scripts run, and only in
  // the top frame, so embedded frames do not get it.
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "host", nullptr);
  // The closure owns the Binding and frees it through free_binding.
  g_signal_connect_data(ucm, "script-message-with-reply-received::host", G_CALLBACK(on_message),
                        new Binding{this, label}, free_binding, GConnectFlags{});

  GObjectPtr<WebKitSettings> prefs(webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "media-playback-requires-user-gesture", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr));
  // Media may start with sound and without a gesture: the customer display
  // plays its videos on its own.
  GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  // Several of these, such as the web context and the content manager, can only be set at
  // construction, so the view is built in one g_object_new call.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", ucm,
                   "settings", prefs.get(), "website-policies", policies.get(),
                   "is-controlled-by-automation", automation_view ? TRUE : FALSE, nullptr));
  g_object_unref(ucm);  // the view holds it
  webkit_web_view_set_background_color(view, &kBackground);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  apply_window_icon(GTK_WINDOW(window));
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  paint_background(window);
  // The container takes over the view's floating reference, so destroying the window also lets go
  // of the view.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Only the view is shown; the window itself stays hidden until show is called on the handle.
  gtk_widget_show(GTK_WIDGET(view));

  auto handle = std::make_shared<WebviewWindow>(label, GTK_WINDOW(window), view);
  {
    std::lock_guard lock(mutex_);
    // Must come before the load: on_message and on_load_changed look the window up in this map and
    // would miss a page that is not registered.
    windows_[label] = handle;
  }
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  webkit_web_view_load_uri(view, url.c_str());
  return handle;
}

// The map is keyed by label, so finding a window by its widget is a linear search. Null means the
// window is not registered or already removed.
std::shared_ptr<WebviewWindow> GtkShell::window_of(GtkWidget* widget) {
  std::lock_guard lock(mutex_);
  for (auto& [label, w] : windows_)
    if (GTK_WIDGET(w->gtk_window()) == widget) return w;
  return nullptr;
}

std::shared_ptr<WebviewWindow> GtkShell::window_of(WebKitWebView* view) {
  std::lock_guard lock(mutex_);
  for (auto& [label, w] : windows_)
    if (w->view() == view) return w;
  return nullptr;
}

// Reads the view's current URL on each call, so a view that navigates away from the listed
// prefixes loses access. A view with no URL yet is refused.
bool GtkShell::trusted(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr) return false;
  std::string_view u(uri);
  for (const auto& prefix : settings_.trusted_prefixes)
    if (u.starts_with(prefix)) return true;
  return false;
}

// TRUE stops the close; FALSE lets GTK's default handling destroy the window, which then leads to
// on_destroy.
gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  return window::allow_close_request(shell->state_, *shell) ? FALSE : TRUE;
}

void GtkShell::on_destroy(GtkWidget* widget, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  bool last = false;
  {
    std::lock_guard lock(shell->mutex_);
    for (auto it = shell->windows_.begin(); it != shell->windows_.end(); ++it) {
      if (GTK_WIDGET(it->second->gtk_window()) == widget) {
        // Detached before the erase, because other holders of the handle must not keep using the
        // widget being destroyed.
        it->second->detach();
        shell->windows_.erase(it);
        // The erased iterator is no longer valid, so the loop must end here.
        break;
      }
    }
    last = shell->windows_.empty();
  }
  // Called after the lock is released: the mutex is not recursive, and a callback that looks up a
  // window would deadlock.
  if (last && shell->on_last_closed_) shell->on_last_closed_();
}

gboolean GtkShell::on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
  if (auto w = static_cast<GtkShell*>(self)->window_of(widget))
    w->on_state_event(event->new_window_state);
  // FALSE lets the remaining handlers see the event.
  return FALSE;
}

// Waits for the commit because the old document stays in place until then; a navigation that never
// commits leaves its subscriptions alone.
void GtkShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  // A new document starts with no subscriptions.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (auto w = static_cast<GtkShell*>(self)->window_of(view)) w->clear_listeners();
}

// Each path returns TRUE, which tells WebKit that the reply is being handled, possibly later. The
// shared pointer copied under the lock keeps the window object alive through the bridge call.
gboolean GtkShell::on_message(WebKitUserContentManager*, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer binding) {
  auto* b = static_cast<Binding*>(binding);
  std::shared_ptr<WebviewWindow> w;
  {
    std::lock_guard lock(b->shell->mutex_);
    auto it = b->shell->windows_.find(b->label);
    if (it != b->shell->windows_.end()) w = it->second;
  }
  // Covers a window already removed, one detached from its view, and a shell without a bridge.
  if (!w || w->view() == nullptr || b->shell->bridge_ == nullptr) {
    webkit_script_message_reply_return_error_message(reply, "host is shutting down");
    return TRUE;
  }
  if (!b->shell->trusted(w->view())) {
    webkit_script_message_reply_return_error_message(reply, "this page may not call the host");
    return TRUE;
  }
  b->shell->bridge_->on_script_message(*w, message, reply);
  return TRUE;
}

std::shared_ptr<Window> GtkShell::find_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  // std::less<> allows the lookup by string_view without building a string.
  auto it = windows_.find(label);
  if (it == windows_.end()) return nullptr;
  return it->second;
}

std::expected<std::shared_ptr<Window>, std::string> GtkShell::create_window(
    const WindowSpec& spec) {
  std::string error;
  auto created = call_on_main([&]() -> std::shared_ptr<Window> {
    // The check and the creation run in one main-loop task, so two threads asking for the same
    // label cannot both pass it.
    if (find_window(spec.label)) {
      error = "window " + spec.label + " already exists";
      return nullptr;
    }
    // Sizes are rounded and kept to at least 1: 800.5 becomes 801, and 0.3 rounds to 0 and becomes
    // 1.
    auto w = open_window(spec.label, std::string(config::kAppOrigin) + "/" + spec.page, spec.title,
                         std::max(1, static_cast<int>(std::lround(spec.width))),
                         std::max(1, static_cast<int>(std::lround(spec.height))));
    // A position needs both coordinates; with only one given, placement is left to the window
    // manager.
    if (spec.x && spec.y) w->set_position(*spec.x, *spec.y);
    return w;
  });
  // A null result without an error text means call_on_main returned its empty value because the
  // loop had ended.
  if (!created) return std::unexpected(error.empty() ? "the window shell has stopped" : error);
  return created;
}

std::expected<std::vector<MonitorInfo>, std::string> GtkShell::monitors() {
  auto list = call_on_main([]() -> std::optional<std::vector<MonitorInfo>> {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    std::vector<MonitorInfo> out;
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) out.push_back(monitor_info(gdk_display_get_monitor(display, i)));
    return out;
  });
  // No display and an ended main loop both arrive as nullopt, so they share one error.
  if (!list) return std::unexpected("monitors are not available");
  return *list;
}

void GtkShell::deliver(const std::string& label, const std::string& event,
                       const std::string& script) {
  // The strings are captured by value because the caller may return before the task runs. An empty
  // label selects all windows, and the targets are collected under the lock but run their script
  // outside it.
  post_to_main([this, label, event, script] {
    std::vector<std::shared_ptr<WebviewWindow>> targets;
    {
      std::lock_guard lock(mutex_);
      for (auto& [l, w] : windows_)
        if ((label.empty() || l == label) && w->view() != nullptr && w->listens(event))
          targets.push_back(w);
    }
    // Only pages that asked for the event get it: running script in a page
    // counts as a user gesture there.
    for (auto& w : targets)
      webkit_web_view_evaluate_javascript(w->view(), script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  });
}

void GtkShell::emit_all(std::string_view event, const json& payload) {
  // The script is built once, on the calling thread, however many windows receive it.
  deliver({}, std::string(event), dispatch_script(event, payload));
}

void GtkShell::emit_to(std::string_view label, std::string_view event, const json& payload) {
  // deliver reads an empty label as every window, so it is stopped here.
  if (label.empty()) return;
  deliver(std::string(label), std::string(event), dispatch_script(event, payload));
}

}  // namespace verbix::shell
