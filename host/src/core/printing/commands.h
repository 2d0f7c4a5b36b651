// Commands of the printing module.
#pragma once

#include "core/command_table.h"

namespace verbix::printing {

void register_commands(CommandTable& table);

}  // namespace verbix::printing
