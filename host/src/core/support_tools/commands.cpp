#include "core/support_tools/commands.h"

namespace verbix::support_tools {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::support_tools
