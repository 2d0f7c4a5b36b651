// Commands of the storage module.
#pragma once

#include "core/command_table.h"

namespace verbix::storage {

void register_commands(CommandTable& table);

}  // namespace verbix::storage
