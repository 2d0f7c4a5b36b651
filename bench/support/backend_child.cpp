/*
 * Starts a child process and learns its port by reading the child's standard output through a pipe
 * until the announcement line is complete.
 */
#include "backend_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

extern char** environ;

namespace verbix::bench {

Backend start_backend(const std::string& binary, const std::filesystem::path& db) {
  std::vector<std::string> args{binary, "--listen", "127.0.0.1:0", "--db", db.string()};
  std::vector<char*> argv;
  // The pointers refer into the strings of args, which must stay unchanged until the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  Backend backend;
  if (posix_spawn(&backend.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + binary);
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end still open, the read loop would not see end of file
  // when the child exits early.
  close(fds[1]);
  std::string out;
  char buffer[256];
  const std::string marker = "listening on http://127.0.0.1:";
  // The newline must have arrived too: a chunk ending in ":54" may be the start of port 54321.
  auto announced = [&] {
    auto at = out.find(marker);
    return at != std::string::npos && out.find('\n', at) != std::string::npos;
  };
  while (!announced()) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("the backend did not start: " + out);
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  backend.port =
      static_cast<std::uint16_t>(std::stoi(out.substr(out.find(marker) + marker.size())));
  return backend;
}

void kill_backend(const Backend& backend) {
  kill(backend.pid, SIGKILL);
  int status = 0;
  // Reaps the child, so no zombie is left behind.
  waitpid(backend.pid, &status, 0);
}

}  // namespace verbix::bench
