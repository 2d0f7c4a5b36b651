/*
 * Lets a page control its own window and decides whether that window may close. Handlers find the
 * window through the command context, act on it and answer with JSON. Closing is governed by one
 * shared flag, close_permission, which a page sets by command and which both window_close and the
 * shell's close hook read.
 */
#include "core/window/commands.h"

namespace verbix::window {
namespace {

json action_result(bool ok) {
  return json{{"ok", ok}};
}

// Adapts a body that acts on the calling window into a command handler.
CommandHandler on_caller(json (*body)(Window&)) {
  // `body` is a plain function pointer, so only functions and lambdas without captures fit.
  // Handlers that need the arguments or the shared state are written out in register_commands()
  // instead.
  return [body](const ArgReader&, CommandContext& ctx) -> CommandResult {
    VERBIX_TRY(auto w, ctx.caller_window());
    return body(*w);
  };
}

}  // namespace

json display_state(Window& w) {
  // A query that fails counts as false, so an unknown state is reported as "windowed".
  bool fullscreen = w.is_fullscreen().value_or(false);
  bool maximized = w.is_maximized().value_or(false);
  return json{{"ok", true},
              {"mode", fullscreen ? "fullscreen" : "windowed"},
              {"fullscreen", fullscreen},
              {"maximized", maximized}};
}

json enter_fullscreen(Window& w) {
  w.set_decorations(false);
  w.set_fullscreen(true);
  return display_state(w);
}

json enter_windowed(Window& w) {
  w.set_fullscreen(false);
  w.set_decorations(true);
  w.unmaximize();
  return display_state(w);
}

bool allow_close_request(ManagedState& state, Shell& shell) {
  // window_close reads the same flag but answers its caller directly; here no command is waiting
  // for a reply, so the refusal goes out as an event.
  if (state.close_permission.load()) return true;
  shell.emit_all(kCloseDeniedEvent, nullptr);
  return false;
}

void register_commands(CommandTable& table) {
  table.add({"window_minimize", Execution::kInOrder,
             on_caller([](Window& w) { return action_result(w.minimize()); })});
  table.add({"window_maximize", Execution::kInOrder, on_caller(enter_fullscreen)});
  table.add({"window_restore", Execution::kInOrder, on_caller(enter_windowed)});
  table.add({"window_get_display_mode", Execution::kInOrder, on_caller(display_state)});
  table.add({"window_toggle_display_mode", Execution::kInOrder, on_caller([](Window& w) {
               // An unreadable state counts as windowed, so the toggle then goes to fullscreen.
               return w.is_fullscreen().value_or(false) ? enter_windowed(w) : enter_fullscreen(w);
             })});
  table.add({"window_close", Execution::kInOrder,
             [](const ArgReader&, CommandContext& ctx) -> CommandResult {
               VERBIX_TRY(auto w, ctx.caller_window());
               if (!ctx.state.close_permission.load())
                 return json{{"ok", false}, {"reason", "forbidden"}};
               return action_result(w->close());
             }});
  table.add({"window_mark_ready", Execution::kInOrder, on_caller([](Window& w) {
               // Showing the window here also satisfies the start-up watchdog in the shell, which
               // only acts on a window that is still hidden.
               w.show();
               w.focus();
               return action_result(true);
             })});
  table.add({"window_set_close_permission", Execution::kInOrder,
             [](const ArgReader& args, CommandContext& ctx) -> CommandResult {
               VERBIX_TRY(bool allowed, args.required<bool>("allowed"));
               // Takes effect for the next close attempt, whether it comes from window_close or
               // from the window manager.
               ctx.state.close_permission.exchange(allowed);
               return json{{"ok", true}, {"allowed", allowed}};
             }});
}

}  // namespace verbix::window
