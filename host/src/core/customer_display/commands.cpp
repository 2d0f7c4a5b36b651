#include "core/customer_display/commands.h"

#include <cmath>

#include "core/customer_display/display_state.h"
#include "core/customer_display/monitors.h"

namespace verbix::customer_display {
namespace {

std::expected<std::vector<DisplayMonitor>, std::string> list_monitors(CommandContext& ctx) {
  if (ctx.shell == nullptr) return std::unexpected(std::string(kNoShellError));
  VERBIX_TRY(auto raw, ctx.shell->monitors());
  return display_monitors(raw);
}

json not_opened(std::string_view reason) {
  return json{{"ok", false}, {"reason", reason}};
}

// Hands the keyboard back to the cashier's window after the display came up.
void refocus_caller(CommandContext& ctx) {
  if (ctx.caller.empty() || ctx.caller == kWindowLabel) return;
  if (auto w = ctx.shell->find_window(ctx.caller)) w->focus();
}

// A scale the shell could not give (zero, NaN) would make the logical size
// meaningless; the monitor's physical size is the better guess then.
double usable_scale(double scale) {
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

CommandResult monitors(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto list, list_monitors(ctx));
  json out = json::array();
  for (const auto& m : list) out.push_back(to_json(m));
  return out;
}

CommandResult status(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(OpenInput input, read_open_input(args));
  VERBIX_TRY(auto list, list_monitors(ctx));
  const DisplayMonitor* target = choose_target(list, input);
  auto window = ctx.shell->find_window(kWindowLabel);
  if (target == nullptr) {
    if (window) window->destroy();
    return json{{"open", false}, {"monitorAvailable", false}};
  }
  if (!window) return json{{"open", false}, {"monitorAvailable", true}};
  auto now_on = window->current_monitor();
  if (now_on && monitor_id(*now_on) == target->id)
    return json{{"open", true}, {"monitorAvailable", true}};
  // Dragged elsewhere or its monitor is unknown: the page's next open puts it back.
  window->destroy();
  return json{{"open", false}, {"monitorAvailable", true}};
}

CommandResult open(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(OpenInput input, read_open_input(args));
  VERBIX_TRY(auto list, list_monitors(ctx));
  bool no_id = !input.monitor_id || input.monitor_id->empty();
  if (list.size() < 2 && no_id) return not_opened("monitor-not-found");
  const DisplayMonitor* target = choose_target(list, input);
  if (target == nullptr) return not_opened("monitor-not-found");
  if (target->primary) return not_opened("primary-monitor");

  auto window = ctx.shell->find_window(kWindowLabel);
  if (window && input.test_mode) {
    window->destroy();
    window = ctx.shell->find_window(kWindowLabel);
  }
  if (!window) {
    double scale = usable_scale(target->scale_factor);
    WindowSpec spec{.label = std::string(kWindowLabel),
                    .page = std::string(input.test_mode ? kTestPage : kPage),
                    .title = std::string(kWindowTitle),
                    .width = target->width / scale,
                    .height = target->height / scale,
                    .x = target->x,
                    .y = target->y};
    VERBIX_TRY(window, ctx.shell->create_window(spec));
  } else {
    window->set_fullscreen(false);
    window->set_position(target->x, target->y);
    window->set_size(target->width, target->height);
  }
  // Fire-and-forget: a failed window operation still leaves a usable window.
  window->set_fullscreen(true);
  window->show();
  refocus_caller(ctx);
  return json{{"ok", true}, {"monitor", to_json(*target)}};
}

// The display window is the host's own: closing it is never vetoed by the
// close guard, which is there for a user's close of the till.
CommandResult close(const ArgReader&, CommandContext& ctx) {
  if (ctx.shell != nullptr)
    if (auto w = ctx.shell->find_window(kWindowLabel)) w->destroy();
  return json{{"ok", true}};
}

CommandResult publish(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(json snapshot, args.required_any("snapshot"));
  if (auto stored = ctx.state.get<CustomerDisplayState>().publish(snapshot); !stored)
    return std::unexpected(stored.error());
  if (ctx.shell != nullptr && ctx.shell->find_window(kWindowLabel))
    ctx.emit_to(kWindowLabel, kStateEvent, snapshot);
  return json{{"ok", true}};
}

CommandResult get_state(const ArgReader&, CommandContext& ctx) {
  return ctx.state.get<CustomerDisplayState>().snapshot();
}

}  // namespace

void register_commands(CommandTable& table) {
  table.add({"customer_display_monitors", Execution::kInOrder, monitors});
  table.add({"customer_display_status", Execution::kInOrder, status});
  table.add({"customer_display_open", Execution::kInOrder, open});
  table.add({"customer_display_close", Execution::kInOrder, close});
  table.add({"customer_display_publish", Execution::kInOrder, publish});
  table.add({"customer_display_get_state", Execution::kInOrder, get_state});
}

}  // namespace verbix::customer_display
