/*
 * Works out the per-user data and config folders from the environment, without touching the disk.
 */
#include "core/paths.h"

#include <cstdlib>

#include "core/app_config.h"

namespace verbix {
namespace {

std::filesystem::path xdg_dir(const char* variable, const char* fallback_under_home) {
  const char* v = std::getenv(variable);
  std::filesystem::path base;
  // Only an absolute path counts; an empty or relative value is ignored. Without HOME too, the
  // data folder falls under /tmp/.local/share.
  if (v != nullptr && *v == '/') {
    base = v;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr && *home ? home : "/tmp") / fallback_under_home;
  }
  return base / config::kIdentifier;
}

}  // namespace

std::filesystem::path default_data_dir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path default_config_dir() {
  return xdg_dir("XDG_CONFIG_HOME", ".config");
}

}  // namespace verbix
