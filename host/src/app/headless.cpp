/*
 * Runs a single command from the command line: it checks the arguments, sets up the services,
 * invokes the command through the shared table and turns the result into output and an exit code.
 */
#include "app/headless.h"

#include <iostream>
#include <memory>

#include "app/command_registry.h"
#include "app/services.h"
#include "core/paths.h"

namespace verbix {

int run_headless_invoke(int argc, char** argv) {
  if (argc < 1 || argc > 2) {
    std::cerr << "usage: verbix-pos invoke NAME [JSON-ARGS]\n";
    return 2;
  }
  json args = json::object();
  if (argc == 2) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    args = json::parse(argv[1], nullptr, false);
    if (args.is_discarded()) {
      std::cerr << "invalid JSON arguments\n";
      return 2;
    }
  }
  // Declared before the context, which refers to it, and filled before the command runs.
  ManagedState state;
  install_services(state);
  CommandContext ctx{.data_dir = default_data_dir(),
                     .config_dir = default_config_dir(),
                     .state = state,
                     .shell = nullptr,
                     .caller = {},
                     .attachment = {}};
  // Async commands run on the calling thread here: there is nothing to keep responsive.
  auto result = command_table().invoke(argv[0], args, ctx);
  if (!result) {
    std::cerr << result.error() << '\n';
    return 1;
  }
  std::cout << result->dump() << '\n';
  return 0;
}

}  // namespace verbix
