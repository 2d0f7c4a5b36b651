// `verbix-pos invoke NAME [JSON-ARGS]`: one command through the command table,
// without a window or a display.
#pragma once

namespace verbix {

// argv after "invoke". Prints the JSON result on stdout and returns 0, or the
// error on stderr and returns 1 (2 for bad usage).
int run_headless_invoke(int argc, char** argv);

}  // namespace verbix
