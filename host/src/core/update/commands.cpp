#include "core/update/commands.h"

#include "core/update/manager.h"

namespace verbix::update {

void register_commands(CommandTable& table) {
  table.add(
      {"app_update_get_status", false, [](const ArgReader&, CommandContext& ctx) -> CommandResult {
         return to_json(ctx.state.get<UpdateManager>().status());
       }});
  table.add({"app_update_check", true, [](const ArgReader&, CommandContext& ctx) -> CommandResult {
               return to_json(ctx.state.get<UpdateManager>().check(ctx));
             }});
  table.add(
      {"app_update_install", true, [](const ArgReader&, CommandContext& ctx) -> CommandResult {
         return to_json(ctx.state.get<UpdateManager>().install(ctx));
       }});
}

}  // namespace verbix::update
