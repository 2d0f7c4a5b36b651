// The one command table of the host, in the contract's order.
#pragma once

#include "core/command_table.h"

namespace verbix {

const CommandTable& command_table();

}  // namespace verbix
