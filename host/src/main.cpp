// verbix-pos: the desktop host. Wiring only.
//   verbix-pos invoke NAME [JSON-ARGS]   one command, no window, no display
//   verbix-pos [switches]                the till window (see shell/options.h)
#include <string_view>

#include "app/headless.h"
#include "shell/app.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "invoke")
    return verbix::run_headless_invoke(argc - 2, argv + 2);
  return verbix::shell::run_window_mode(argc, argv);
}
