// Commands of the customer_display module.
#pragma once

#include "core/command_table.h"

namespace verbix::customer_display {

void register_commands(CommandTable& table);

}  // namespace verbix::customer_display
