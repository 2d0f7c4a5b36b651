/*
 * Builds the lists of fixed program paths from environment variables and searches PATH for a name.
 * The variables come in through an EnvLookup, so callers choose the source; process_env is the one
 * backed by getenv.
 */
#include "core/support_tools/program_locations.h"

#include <unistd.h>

#include <cstdlib>

namespace verbix::support_tools {
namespace {

namespace fs = std::filesystem;

// The fallback applies to an unset variable. One set to an empty text stays empty, which makes the
// joined path relative, and add_absolute then drops it.
std::string env_or(const EnvLookup& env, std::string_view name, std::string_view fallback) {
  auto v = env(name);
  return v ? *v : std::string(fallback);
}

void add_absolute(std::vector<fs::path>& out, fs::path p) {
  if (p.is_absolute()) out.push_back(std::move(p));
}

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

std::vector<fs::path> anydesk_locations(const EnvLookup& env) {
  const fs::path exe = fs::path("AnyDesk") / "AnyDesk.exe";
  std::vector<fs::path> out;
  add_absolute(out, fs::path(env_or(env, "ProgramFiles", "C:\\Program Files")) / exe);
  add_absolute(out, fs::path(env_or(env, "ProgramFiles(x86)", "C:\\Program Files (x86)")) / exe);
  if (auto local = env("LOCALAPPDATA")) {
    add_absolute(out, fs::path(*local) / "Programs" / exe);
    add_absolute(out, fs::path(*local) / exe);
  }
  if (auto roaming = env("APPDATA")) add_absolute(out, fs::path(*roaming) / exe);
  return out;
}

std::vector<fs::path> keyboard_locations(const EnvLookup& env) {
  std::vector<fs::path> out;
  add_absolute(out, fs::path(env_or(env, "ProgramFiles", "C:\\Program Files")) / "Common Files" /
                        "microsoft shared" / "ink" / "TabTip.exe");
  add_absolute(out, fs::path(env_or(env, "WINDIR", "C:\\Windows")) / "System32" / "osk.exe");
  return out;
}

std::optional<fs::path> find_on_path(std::string_view name, std::string_view path_value) {
  // A name with a slash is refused, since joining an absolute name to a folder would discard the
  // folder.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  while (true) {
    std::size_t colon = path_value.find(':');
    // Without a colon the length is npos and the rest is taken. "/usr/bin::bin:/opt/bin" tries
    // /usr/bin, skips the empty entry and "bin", then tries /opt/bin.
    fs::path dir(path_value.substr(0, colon));
    if (dir.is_absolute()) {
      fs::path candidate = dir / name;
      std::error_code ec;
      // The file type is checked as well because access() with X_OK also succeeds on folders that
      // may be searched.
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_value.remove_prefix(colon + 1);
  }
}

}  // namespace verbix::support_tools
