#include "core/storage/commands.h"

namespace verbix::storage {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::storage
