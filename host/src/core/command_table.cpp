/*
 * Looks commands up by name and runs their handlers, turning failures into error strings. The
 * context's emit helpers do nothing when there is no shell, while caller_window reports an error.
 */
#include "core/command_table.h"

#include <exception>

namespace verbix {

std::expected<std::shared_ptr<Window>, std::string> CommandContext::caller_window() const {
  if (shell == nullptr || caller.empty()) return std::unexpected(std::string(kNotAWindowError));
  auto w = shell->find_window(caller);
  if (!w) return std::unexpected(std::string(kNotAWindowError));
  return w;
}

void CommandContext::emit_all(std::string_view event, const json& payload) const {
  if (shell != nullptr) shell->emit_all(event, payload);
}

void CommandContext::emit_to(std::string_view label, std::string_view event,
                             const json& payload) const {
  if (shell != nullptr) shell->emit_to(label, event, payload);
}

std::string unknown_command_error(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

void CommandTable::add(Command command) {
  commands_.push_back(std::move(command));
}

// The pointer leads into the vector, so a later add may invalidate it. Where a name was added
// twice, the earlier entry wins.
const Command* CommandTable::find(std::string_view name) const {
  for (const auto& c : commands_)
    if (c.name == name) return &c;
  return nullptr;
}

CommandResult CommandTable::invoke(std::string_view name, const json& args,
                                   CommandContext& ctx) const {
  const Command* command = find(name);
  if (command == nullptr) return std::unexpected(unknown_command_error(name));
  try {
    // The reader borrows args for this call, so a handler must not keep it afterwards.
    ArgReader reader(command->name, args);
    return command->handler(reader, ctx);
  } catch (const std::exception& e) {
    // Catches what the handler throws; errors it returns pass through unchanged, without this
    // prefix.
    return std::unexpected("command " + std::string(name) + " failed: " + e.what());
  } catch (...) {
    return std::unexpected("command " + std::string(name) + " failed");
  }
}

}  // namespace verbix
