// Commands of the photo_upload module.
#pragma once

#include "core/command_table.h"

namespace verbix::photo_upload {

void register_commands(CommandTable& table);

}  // namespace verbix::photo_upload
