/*
 * Derives an id for each monitor the shell reports, builds the records the page sees, and picks
 * the one to open the display on. The list from display_monitors and the request from
 * read_open_input meet in choose_target, which compares ids as whole strings. Nothing here holds
 * state, so a stored choice is found again only if name, position and size still give the same id.
 */
#include "core/customer_display/monitors.h"

#include <cmath>

namespace verbix::customer_display {

std::string monitor_id(const MonitorInfo& m) {
  // An unnamed 1280x1024 monitor at 1920,0 becomes "Display|1920:0|1280x1024".
  return (m.name.empty() ? std::string("Display") : m.name) + "|" + std::to_string(m.x) + ":" +
         std::to_string(m.y) + "|" + std::to_string(m.width) + "x" + std::to_string(m.height);
}

std::vector<DisplayMonitor> display_monitors(const std::vector<MonitorInfo>& shell_monitors) {
  std::optional<std::string> primary_id;
  for (const auto& m : shell_monitors) {
    if (m.primary) {
      primary_id = monitor_id(m);
      break;
    }
  }
  std::vector<DisplayMonitor> out;
  out.reserve(shell_monitors.size());
  for (const auto& m : shell_monitors) {
    std::string id = monitor_id(m);
    // Compared by id and not by flag: entries alike in name, position and size are all primary
    // together. With no primary reported, all stay false.
    bool primary = primary_id && *primary_id == id;
    out.push_back({.id = std::move(id),
                   .name = m.name.empty() ? "Display" : m.name,
                   .width = m.width,
                   .height = m.height,
                   .x = m.x,
                   .y = m.y,
                   .scale_factor = m.scale_factor,
                   .primary = primary});
  }
  return out;
}

// JSON has no NaN or infinity, so a scale factor that is not finite goes out as null.
json to_json(const DisplayMonitor& m) {
  return json{{"id", m.id},
              {"name", m.name},
              {"width", m.width},
              {"height", m.height},
              {"x", m.x},
              {"y", m.y},
              {"scaleFactor", std::isfinite(m.scale_factor) ? json(m.scale_factor) : json(nullptr)},
              {"primary", m.primary}};
}

std::expected<OpenInput, std::string> read_open_input(const ArgReader& args) {
  VERBIX_TRY(ArgReader input, args.record("input"));
  VERBIX_TRY(auto id, input.optional<std::string>("monitorId"));
  VERBIX_TRY(auto auto_select, input.optional<bool>("autoSelectSecondary"));
  VERBIX_TRY(auto test_mode, input.optional<bool>("testMode"));
  return OpenInput{.monitor_id = std::move(id),
                   .auto_select_secondary = auto_select.value_or(true),
                   .test_mode = test_mode.value_or(false)};
}

// The result points into `monitors` and is valid only while that vector lives unchanged.
const DisplayMonitor* choose_target(const std::vector<DisplayMonitor>& monitors,
                                    const OpenInput& input) {
  if (input.monitor_id) {
    for (const auto& m : monitors)
      if (m.id == *input.monitor_id) return &m;
  }
  if (input.auto_select_secondary) {
    for (const auto& m : monitors)
      if (!m.primary) return &m;
  }
  return nullptr;
}

}  // namespace verbix::customer_display
