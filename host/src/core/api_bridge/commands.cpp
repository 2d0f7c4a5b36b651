#include "core/api_bridge/commands.h"

namespace verbix::api_bridge {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::api_bridge
