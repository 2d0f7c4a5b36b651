// Starting a helper program without a shell and without waiting for it. The
// child is reaped in the background so that no zombie is left behind.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace verbix::support_tools {

// Starts `program` with no arguments, the host's environment and working
// folder. The error is "не удалось запустить " + path + ": " + system text.
std::expected<pid_t, std::string> start_program(const std::filesystem::path& program);

}  // namespace verbix::support_tools
