// Command-line switches of the window mode.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace verbix::shell {

struct Options {
  // Driven by WebKitWebDriver: the main window is made when the driver asks
  // for a browsing context, and any number of hosts may run.
  bool automation = false;
  // Test-only, needs --automation: the main window loads this URL instead of
  // the UI (a page served by the test that never calls window_mark_ready),
  // and pages under its origin may use the bridge.
  std::optional<std::string> start_url;
  // Serves the built-in blank page instead of the UI build: the start-up
  // floor the start-up benchmark compares the UI against.
  bool blank_page = false;
  // Prints "startup-shown-ns <CLOCK_MONOTONIC ns>" on stdout when the main
  // window is first mapped, for the start-up benchmark.
  bool print_startup_timing = false;
};

std::expected<Options, std::string> parse_options(int argc, char** argv);

}  // namespace verbix::shell
