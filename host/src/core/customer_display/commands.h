// Customer display commands: the monitor list, opening, checking and closing
// the display window on a customer-facing monitor, and relaying the snapshot.
#pragma once

#include <string_view>

#include "core/command_table.h"

namespace verbix::customer_display {

inline constexpr std::string_view kWindowLabel = "customer-display";
inline constexpr std::string_view kStateEvent = "customer-display:state";
inline constexpr std::string_view kWindowTitle = "VERBIX — экран клиента";
inline constexpr std::string_view kPage = "index.html?customer-display=1";
inline constexpr std::string_view kTestPage = "index.html?customer-display=test";
// Headless runs have no monitors and no windows.
inline constexpr std::string_view kNoShellError = "customer display needs the desktop window shell";

void register_commands(CommandTable& table);

}  // namespace verbix::customer_display
