#include "core/photo_upload/commands.h"

namespace verbix::photo_upload {

// Not built yet: registers nothing, so the table holds only real commands.
void register_commands(CommandTable&) {}

}  // namespace verbix::photo_upload
