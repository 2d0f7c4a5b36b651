#include "core/update/commands.h"

namespace verbix::update {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::update
