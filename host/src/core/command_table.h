// The command table: every host command the page (or `verbix-pos invoke`) can
// call, in registration order, each answering one JSON value or one message.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/args.h"
#include "common/try.h"
#include "core/managed_state.h"
#include "core/shell.h"

namespace verbix {

using CommandResult = std::expected<json, std::string>;

// Everything a command body may touch. Built by the bridge for each call.
// Holds the managed state by reference: a context without one cannot exist.
struct CommandContext {
  std::filesystem::path data_dir;    // per-user data folder (may not exist yet)
  std::filesystem::path config_dir;  // per-user secrets outside the data folder
  ManagedState& state;               // the services the wiring installed
  Shell* shell = nullptr;            // null in headless runs
  std::string caller;                // label of the calling window; empty if none
  // Raw bytes sent beside the JSON arguments by the page's binary path (large
  // pixel buffers); empty otherwise.
  std::span<const std::uint8_t> attachment;

  // The calling window, or the error every window command answers with.
  std::expected<std::shared_ptr<Window>, std::string> caller_window() const;
  void emit_all(std::string_view event, const json& payload) const;
  void emit_to(std::string_view label, std::string_view event, const json& payload) const;
};

inline constexpr std::string_view kNotAWindowError = "current webview is not a WebviewWindow";

using CommandHandler = std::function<CommandResult(const ArgReader& args, CommandContext& ctx)>;

// How the bridge runs a command: to completion in the order calls arrive, or
// on the task pool, overlapping other calls (long network work).
enum class Execution { kInOrder, kAsync };

struct Command {
  std::string name;
  Execution execution;
  CommandHandler handler;

  bool async() const { return execution == Execution::kAsync; }
};

class CommandTable {
 public:
  void add(Command command);
  // First exact, case-sensitive match in registration order.
  const Command* find(std::string_view name) const;
  // Runs the command on the calling thread. Never throws: a stray exception
  // becomes an error string.
  CommandResult invoke(std::string_view name, const json& args, CommandContext& ctx) const;
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

// The error for a name no entry matches.
std::string unknown_command_error(std::string_view name);

}  // namespace verbix
