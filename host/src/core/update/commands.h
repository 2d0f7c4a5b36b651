// Commands of the update module.
#pragma once

#include "core/command_table.h"

namespace verbix::update {

void register_commands(CommandTable& table);

}  // namespace verbix::update
