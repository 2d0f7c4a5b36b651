// Window commands: minimise, display modes, close with permission, ready.
#pragma once

#include "core/command_table.h"

namespace verbix::window {

inline constexpr std::string_view kCloseDeniedEvent = "window:close-denied";

void register_commands(CommandTable& table);

// The display state after an operation, read back from the window.
json display_state(Window& w);
// Fullscreen kiosk: decorations off, then fullscreen on.
json enter_fullscreen(Window& w);
// Ordinary window: fullscreen off, decorations on, then un-maximise.
json enter_windowed(Window& w);

// The shell's close hook: true lets the close proceed; false vetoes it and
// tells every page.
bool allow_close_request(ManagedState& state, Shell& shell);

}  // namespace verbix::window
