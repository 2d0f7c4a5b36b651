// A command table with a context over fresh per-user folders in a temp dir,
// the way a till's host sees its data and config folders.
#pragma once

#include <string_view>

#include "core/command_table.h"
#include "support/temp_dir.h"

namespace verbix::test {

struct CommandHarness {
  TempDir home;
  CommandTable table;
  ManagedState state;
  CommandContext ctx{.data_dir = home / "share/app.verbix.pos",
                     .config_dir = home / "config/app.verbix.pos",
                     .state = state};

  CommandResult call(std::string_view name, const json& args = json::object()) {
    return table.invoke(name, args, ctx);
  }
};

}  // namespace verbix::test
