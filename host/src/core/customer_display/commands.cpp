#include "core/customer_display/commands.h"

namespace verbix::customer_display {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::customer_display
