// Support tools: start the remote-support client or an on-screen keyboard when
// one is installed. Nothing is installed and nothing is waited for.
#pragma once

#include <string_view>

#include "core/command_table.h"

namespace verbix::support_tools {

inline constexpr std::string_view kAnyDeskNotFound =
    "AnyDesk не найден. Установите AnyDesk на это устройство.";

void register_commands(CommandTable& table);

// The command bodies, reading the process environment at the time of the call.
json anydesk_open();
bool touch_keyboard_open();

}  // namespace verbix::support_tools
