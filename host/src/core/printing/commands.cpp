#include "core/printing/commands.h"

namespace verbix::printing {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::printing
