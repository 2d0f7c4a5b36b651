// Update commands: read the status, check for the assigned update, install it.
#pragma once

#include "core/command_table.h"

namespace verbix::update {

void register_commands(CommandTable& table);

}  // namespace verbix::update
