/*
 * Finds a support program and starts it, for two commands that run in order. Each call takes the
 * environment afresh, tries the fixed locations, then PATH, and passes the first hit to
 * start_program. Success means the process was started, not that its window opened.
 */
#include "core/support_tools/commands.h"

#include <filesystem>
#include <span>

#include "core/support_tools/program_launcher.h"
#include "core/support_tools/program_locations.h"

namespace verbix::support_tools {
namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& p) {
  // With an error code, a folder that cannot be read counts as "not there" instead of throwing.
  std::error_code ec;
  return fs::exists(p, ec);
}

// The first fixed location that exists, else the first program found on PATH.
std::optional<fs::path> locate(const std::vector<fs::path>& fixed,
                               std::span<const std::string_view> on_path, const EnvLookup& env) {
  for (const auto& p : fixed)
    if (file_exists(p)) return p;
  std::string path_value = env("PATH").value_or("");
  // Names go before folders: "onboard" in the last PATH folder wins over "matchbox-keyboard" in
  // the first.
  for (auto name : on_path)
    if (auto found = find_on_path(name, path_value)) return found;
  return std::nullopt;
}

}  // namespace

json anydesk_open() {
  EnvLookup env = process_env();
  auto program = locate(anydesk_locations(env), kAnyDeskPrograms, env);
  if (!program) return json{{"ok", false}, {"error", kAnyDeskNotFound}};
  auto started = start_program(*program);
  if (!started) return json{{"ok", false}, {"error", started.error()}};
  return json{{"ok", true}};
}

bool touch_keyboard_open() {
  EnvLookup env = process_env();
  auto program = locate(keyboard_locations(env), kKeyboardPrograms, env);
  // Not found and failed to start both come out as false; the error text is dropped.
  return program && start_program(*program).has_value();
}

void register_commands(CommandTable& table) {
  table.add({"touch_keyboard_open", Execution::kInOrder,
             [](const ArgReader&, CommandContext&) -> CommandResult {
               return json(touch_keyboard_open());
             }});
  table.add({"anydesk_open", Execution::kInOrder,
             [](const ArgReader&, CommandContext&) -> CommandResult { return anydesk_open(); }});
}

}  // namespace verbix::support_tools
