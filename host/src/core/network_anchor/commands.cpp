#include "core/network_anchor/commands.h"

namespace verbix::network_anchor {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::network_anchor
