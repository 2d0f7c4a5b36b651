/*
 * Reads the switches from left to right and stops with an error at the first unknown one.
 */
#include "shell/options.h"

#include <string_view>

namespace verbix::shell {

std::expected<Options, std::string> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a(argv[i]);
    if (a == "--automation") {
      o.automation = true;
    } else if (a == "--blank-page") {
      o.blank_page = true;
    } else if (a == "--print-startup-timing") {
      // As the last argument, without a value, it falls through to the unknown-argument error.
      o.print_startup_timing = true;
    } else if (a == "--start-url" && i + 1 < argc) {
      o.start_url = argv[++i];
    } else if (a.starts_with("--start-url=")) {
      // 12 is the length of "--start-url=".
      o.start_url = std::string(a.substr(12));
    } else {
      return std::unexpected("unknown argument " + std::string(a));
    }
  }
  // Checked after the loop, so the two switches may come in either order.
  if (o.start_url && !o.automation) return std::unexpected("--start-url needs --automation");
  return o;
}

}  // namespace verbix::shell
