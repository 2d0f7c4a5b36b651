// Commands of the device_identity module.
#pragma once

#include "core/command_table.h"

namespace verbix::device_identity {

void register_commands(CommandTable& table);

}  // namespace verbix::device_identity
