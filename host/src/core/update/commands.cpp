/*
 * Binds three command names to the shared UpdateManager and returns its answers as JSON.
 */
#include "core/update/commands.h"

#include "core/update/manager.h"

namespace verbix::update {

void register_commands(CommandTable& table) {
  table.add({"app_update_get_status", Execution::kInOrder,
             [](const ArgReader&, CommandContext& ctx) -> CommandResult {
               return to_json(ctx.state.get<UpdateManager>().status());
             }});
  // Checking and installing are registered as async and receive the command context; the status
  // query above runs in order and needs just the manager.
  table.add({"app_update_check", Execution::kAsync,
             [](const ArgReader&, CommandContext& ctx) -> CommandResult {
               return to_json(ctx.state.get<UpdateManager>().check(ctx));
             }});
  table.add({"app_update_install", Execution::kAsync,
             [](const ArgReader&, CommandContext& ctx) -> CommandResult {
               return to_json(ctx.state.get<UpdateManager>().install(ctx));
             }});
}

}  // namespace verbix::update
