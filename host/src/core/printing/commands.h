// Commands of the printing module: the printer list, text and structured
// ESC/POS receipts, raster receipts and labels.
#pragma once

#include "core/command_table.h"

namespace verbix::printing {

void register_commands(CommandTable& table);

}  // namespace verbix::printing
