// The window mode of verbix-pos: the GTK shell wired to the command table.
#pragma once

namespace verbix::shell {

// Runs until the last window closes. Returns the process exit code; prints
// "error while running Verbix POS" and returns non-zero when the shell cannot
// start (no display, for one).
int run_window_mode(int argc, char** argv);

}  // namespace verbix::shell
