// Commands of the api_bridge module: `api_request`, the page's way to the backend.
#pragma once

#include "core/api_bridge/api_client.h"
#include "core/command_table.h"

namespace verbix::api_bridge {

// Reads `input`, admits it and sends it with the ApiClient installed in the
// managed state.
CommandResult api_request(const ArgReader& args, CommandContext& ctx);

void register_commands(CommandTable& table);

}  // namespace verbix::api_bridge
