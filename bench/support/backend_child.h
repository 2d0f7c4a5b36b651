// The real verbix-backend as a child process of a benchmark, on a free
// loopback port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace verbix::bench {

struct Backend {
  pid_t pid = -1;
  std::uint16_t port = 0;
};

// Starts `binary --listen 127.0.0.1:0 --db <db>` and waits for its "listening on" line.
Backend start_backend(const std::string& binary, const std::filesystem::path& db);

// Killed without warning: only what was committed before each answer is left.
void kill_backend(const Backend& backend);

}  // namespace verbix::bench
