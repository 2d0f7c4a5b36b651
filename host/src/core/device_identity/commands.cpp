#include "core/device_identity/commands.h"

namespace verbix::device_identity {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::device_identity
