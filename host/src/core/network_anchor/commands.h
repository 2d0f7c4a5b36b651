// Commands of the network_anchor module.
#pragma once

#include "core/command_table.h"

namespace verbix::network_anchor {

void register_commands(CommandTable& table);

}  // namespace verbix::network_anchor
