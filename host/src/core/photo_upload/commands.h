// Photo upload commands: start a QR session (and the server with the first
// one) and collect the photos a phone sent.
#pragma once

#include "core/command_table.h"

namespace verbix::photo_upload {

void register_commands(CommandTable& table);

}  // namespace verbix::photo_upload
