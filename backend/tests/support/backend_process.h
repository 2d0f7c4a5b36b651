// The real verbix-backend as a child process on a free loopback port, with a
// small HTTP client to talk to it. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/http_client.h"

namespace verbix::backend::test {

class BackendProcess {
 public:
  // Starts the binary with `--listen 127.0.0.1:0 --db <db>` plus `extra` (on
  // PostgreSQL runs, <db> stands for a database of its own: support/test_store.h), and
  // waits for its "listening on" line.
  BackendProcess(const std::filesystem::path& db, std::vector<std::string> extra = {});
  ~BackendProcess();
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;

  std::uint16_t port() const { return port_; }
  // Everything the process printed on stdout up to and including the listening line.
  const std::string& output() const { return output_; }

  HttpReply request(const std::string& method, const std::string& target,
                    std::map<std::string, std::string> headers = {}, const std::string& body = {}) {
    return http_request(port_, method, target, std::move(headers), body);
  }
  HttpReply get(const std::string& target, std::map<std::string, std::string> headers = {}) {
    return request("GET", target, std::move(headers));
  }

  // Writes raw bytes and reads until the server closes the connection.
  std::string exchange_raw(const std::string& bytes) { return test::exchange_raw(port_, bytes); }

  // Sends a signal and waits for the exit; the exit status, or -1 for a
  // death by signal or a timeout.
  int stop(int signal_number, std::chrono::seconds timeout = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::uint16_t port_ = 0;
  std::string output_;
};

struct ExitResult {
  int exit_code = -1;  // -1: killed by a signal or still running at the timeout
  std::string output;  // stdout and stderr together
};

// Runs the binary with `args` until it exits on its own (for start-up failures).
ExitResult run_backend_to_exit(const std::vector<std::string>& args,
                               std::chrono::seconds timeout = std::chrono::seconds(15));

// Path of the binary under test.
std::filesystem::path backend_binary();

}  // namespace verbix::backend::test
