#include "support/backend_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/test_store.h"

extern char** environ;

namespace verbix::backend::test {

std::filesystem::path backend_binary() {
  return VERBIX_BACKEND_BINARY;
}

namespace {

// Starts the binary with its stdout (and stderr when asked) on a pipe; returns the read end.
int spawn(std::vector<std::string> args, bool with_stderr, pid_t& pid) {
  args.insert(args.begin(), backend_binary().string());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (with_stderr) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  return pipe_fds[0];
}

// Waits for the child; the exit status, or -1 for a signal or the deadline (then it is killed).
int wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ExitResult run_backend_to_exit(const std::vector<std::string>& args, std::chrono::seconds timeout) {
  pid_t pid = -1;
  int fd = spawn(args, true, pid);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  ExitResult result;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 200) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  result.exit_code = wait_until(pid, deadline);
  return result;
}

BackendProcess::BackendProcess(const std::filesystem::path& db, std::vector<std::string> extra) {
  std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--db", store_at(db).target};
  args.insert(args.end(), extra.begin(), extra.end());
  stdout_fd_ = spawn(args, false, pid_);

  // Read stdout until the listening line, for at most 15 seconds.
  const std::string marker = "listening on http://127.0.0.1:";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t at = output_.find(marker);
    if (at != std::string::npos && output_.find('\n', at) != std::string::npos) {
      port_ = static_cast<std::uint16_t>(std::stoi(output_.substr(at + marker.size())));
      return;
    }
    pollfd pfd{stdout_fd_, POLLIN, 0};
    if (poll(&pfd, 1, 200) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(stdout_fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // the process ended before listening
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  stop(SIGKILL);
  close(stdout_fd_);
  stdout_fd_ = -1;
  throw std::runtime_error("backend did not start listening; output: " + output_);
}

BackendProcess::~BackendProcess() {
  if (pid_ > 0) stop(SIGKILL);
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

int BackendProcess::stop(int signal_number, std::chrono::seconds timeout) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal_number);
  int code = wait_until(pid_, std::chrono::steady_clock::now() + timeout);
  pid_ = -1;
  return code;
}

}  // namespace verbix::backend::test
