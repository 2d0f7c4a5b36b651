// Commands of the api_bridge module.
#pragma once

#include "core/command_table.h"

namespace verbix::api_bridge {

void register_commands(CommandTable& table);

}  // namespace verbix::api_bridge
