// Certificates are always checked: a loopback HTTPS server with a self-signed
// certificate (a real openssl s_server child) is refused, never trusted.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/api_bridge/commands.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

// Handed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace verbix::api_bridge {
namespace {

// Starts a program with its chatter on stderr discarded.
bool spawn(std::vector<std::string> argv, pid_t& pid) {
  // The pointers lead into the strings of argv, which is held by value and so outlives the spawn
  // call. The array must end with a null pointer.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp returns an error number instead of setting errno, so 0 means success. It also
  // looks the program up in PATH.
  bool ok = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

// Runs a program and waits for it; true when it exits with 0.
bool run(std::vector<std::string> argv) {
  pid_t pid;
  if (!spawn(std::move(argv), pid)) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Both checks are needed, since a child killed by a signal has no exit status to read.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A completed connect shows that the server is listening; the probe connection is closed at once.
bool accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// An `openssl s_server` child on 127.0.0.1, stopped at scope exit.
class TlsServer {
 public:
  TlsServer(const test::TempDir& dir) : port_(test::unused_port()) {
    std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // run() waits for the exit, so certificate and key are on disk before s_server reads them. If
    // this step fails, pid_ stays -1 and the destructor has nothing to stop.
    ready_ = run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert, "-days",
                  "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    if (!ready_) return;
    std::vector<std::string> argv = {
        "openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(port_),
        "-cert",   cert,       "-key",   key};
    ready_ = spawn(std::move(argv), pid_);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A spawned server needs a moment before it listens, so it is polled every 20 ms and given up
    // after 10 seconds.
    while (ready_ && !accepts(port_)) {
      if (std::chrono::steady_clock::now() > until) ready_ = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~TlsServer() {
    // The guard matters: kill with pid -1 would signal every process this user may signal. Waiting
    // after the kill leaves no zombie behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST(ApiRequestTls, SelfSignedCertificateIsRefused) {
  // Declared before the server, so the directory is removed after the child has stopped.
  test::TempDir dir;
  TlsServer server(dir);
  ASSERT_TRUE(server.ready()) << "openssl s_server did not start";

  CommandTable table;
  register_commands(table);
  ManagedState state;
  // The sleep hook does nothing, so any retries run without real waiting.
  state.install(
      std::make_shared<ApiClient>(ApiClientOptions{.sleep = [](std::chrono::milliseconds) {}}));
  CommandContext ctx{.state = state};
  std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/api/x";
  for (const char* method : {"GET", "POST"}) {
    auto result = table.invoke("api_request", {{"input", {{"url", url}, {"method", method}}}}, ctx);
    ASSERT_FALSE(result.has_value()) << method << ": " << result->dump();
    EXPECT_THAT(result.error(), ::testing::HasSubstr("certificate")) << method;
  }
}

}  // namespace
}  // namespace verbix::api_bridge
