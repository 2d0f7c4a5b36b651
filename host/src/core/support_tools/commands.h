// Commands of the support_tools module.
#pragma once

#include "core/command_table.h"

namespace verbix::support_tools {

void register_commands(CommandTable& table);

}  // namespace verbix::support_tools
