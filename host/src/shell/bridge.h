// Runs page commands through the command table: synchronous ones on the main
// loop in the order they arrive, async ones on the task pool with the answer
// delivered back on the main loop. Every call gets exactly one answer.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/task_pool.h"
#include "shell/webview_window.h"

namespace verbix::shell {

class GtkShell;

struct Call {
  std::string caller;  // label of the calling window
  std::string name;
  json args;
  std::vector<std::uint8_t> buffer;  // holds the attachment, if any
  std::size_t attachment_offset = 0;
};

class Bridge {
 public:
  Bridge(const CommandTable& table, ManagedState& state, GtkShell& shell,
         std::filesystem::path data_dir, std::filesystem::path config_dir, TaskPool& pool);

  // Main loop only. `done` runs on the main loop, once.
  void run(Call call, std::move_only_function<void(CommandResult)> done);
  // A message from a page's bridge script: invoke, listen or unlisten.
  void on_script_message(WebviewWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  // The one boundary: nothing thrown inside a command gets past it.
  CommandResult execute(const Call& call) noexcept;

  const CommandTable& table_;
  ManagedState& state_;
  GtkShell& shell_;
  std::filesystem::path data_dir_, config_dir_;
  TaskPool& pool_;
};

}  // namespace verbix::shell
