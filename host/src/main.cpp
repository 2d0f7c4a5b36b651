// verbix-pos: the desktop host. Wiring only.
#include <string_view>

#include "app/headless.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "invoke")
    return verbix::run_headless_invoke(argc - 2, argv + 2);
  return 0;
}
