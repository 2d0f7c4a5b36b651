// Runs a real program to the end for a test: arguments, extra environment,
// captured stdout and stderr, exit status, and a time limit.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace verbix::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when killed by a signal or the time limit
  std::string out;
  std::string err;
};

// `env` entries ("NAME=value") are added to (or override) the test's own environment.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs `body` in a forked copy of the test process and waits for it: the value
// it returns as the exit code, or 128 + the number of the signal that ended
// it. The child leaves with _exit, so nothing of the test runs twice; keep
// what it does single-threaded.
int run_forked(const std::function<int()>& body);

}  // namespace verbix::test
