// Monitor records as the page sees them, and the choice of the monitor the
// customer display goes on. Plain functions over a list so the choice can be
// tested without a display (Xvfb shows only one monitor).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/shell.h"

namespace verbix::customer_display {

struct DisplayMonitor {
  std::string id;  // "{name}|{x}:{y}|{width}x{height}"
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale_factor = 1.0;
  bool primary = false;
};

// What the page asks for in `input` of open and status.
struct OpenInput {
  std::optional<std::string> monitor_id;
  bool auto_select_secondary = true;  // only an explicit false turns it off
  bool test_mode = false;
};

// The id the page stores as its monitor choice; it changes when the monitor is
// moved, resized or renamed.
std::string monitor_id(const MonitorInfo& m);

// Records in the shell's order. A monitor is primary when its id equals the id
// of the monitor the shell reports as primary.
std::vector<DisplayMonitor> display_monitors(const std::vector<MonitorInfo>& shell_monitors);

json to_json(const DisplayMonitor& m);

// Reads the `input` record of open and status.
std::expected<OpenInput, std::string> read_open_input(const ArgReader& args);

// The wanted monitor by id; when absent or not found and auto-select is on,
// the first non-primary one; otherwise none.
const DisplayMonitor* choose_target(const std::vector<DisplayMonitor>& monitors,
                                    const OpenInput& input);

}  // namespace verbix::customer_display
