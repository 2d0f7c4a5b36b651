#include "core/support_tools/program_launcher.h"

#include <spawn.h>

#include <cstring>

#include "core/support_tools/child_reaper.h"

extern char** environ;

namespace verbix::support_tools {

std::expected<pid_t, std::string> start_program(const std::filesystem::path& program) {
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the path is already resolved, and no shell
  // ever reads it.
  int err = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) return std::unexpected("не удалось запустить " + path + ": " + std::strerror(err));
  ChildReaper::instance().adopt(pid);
  return pid;
}

}  // namespace verbix::support_tools
