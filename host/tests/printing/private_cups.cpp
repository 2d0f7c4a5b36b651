/*
 * Runs a cupsd child process and steers CUPS clients to it through the environment. The
 * constructor works in a fixed order: folders and config files, then CUPS_SERVER, then the daemon,
 * then a poll of its socket. The queue methods run lpadmin, which finds the daemon through the
 * environment it inherits. The destructor stops the child and puts the variable back. The
 * environment belongs to the whole process, so two live instances would overwrite each other's
 * setting.
 */
#include "printing/private_cups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace verbix::test {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

// The char pointers borrow from argv, so its strings must stay alive and unchanged during the
// call. posix_spawnp searches PATH, which lets callers pass bare names such as lpadmin. The caller
// has to reap the returned pid.
pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tools chatter (deprecation notes); keep the test output clean.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool accepts_connections(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr starts zeroed and its last path byte is left alone, so the copied path stays terminated.
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

int run_program(const std::vector<std::string>& argv) {
  const pid_t pid = spawn(argv);
  if (pid < 0) return -1;
  int status = 0;
  // A signal handler can interrupt the wait before the child ends; only that failure is retried.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal also gives -1, the same as one that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Null brings back the default server lookup, which consults CUPS_SERVER, so call this after each
// change to that variable.
void reset_cups_client() {
  cupsSetServer(nullptr);
}

bool PrivateCups::available() {
  return ::access(kCupsd, X_OK) == 0;
}

std::string PrivateCups::socket_path() const {
  return (dir_ / "cups.sock").string();
}

PrivateCups::PrivateCups() {
  const std::string r = dir_.path().string();
  // Backends run as the lp user and must be able to pass through.
  ::chmod(r.c_str(), 0711);
  for (const char* sub : {"etc", "spool", "tmp", "state", "cache", "log"})
    std::filesystem::create_directories(dir_ / sub);
  write_file(dir_ / "etc/cupsd.conf",
             "Listen " + socket_path() +
                 "\nBrowsing No\nDefaultAuthType None\nWebInterface No\nLogLevel warn\n"
                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  write_file(dir_ / "etc/cups-files.conf",
             "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nTempDir " + r +
                 "/tmp\nStateDir " + r + "/state\nCacheDir " + r + "/cache\nAccessLog " + r +
                 "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                 "/log/page_log\nPrintcap " + r + "/printcap\nFileDevice Yes\nSystemGroup root\n");

  // The flag tells an unset variable from one set to an empty string, so the destructor can
  // restore either.
  if (const char* prev = std::getenv("CUPS_SERVER")) {
    had_previous_ = true;
    previous_server_ = prev;
  }
  ::setenv("CUPS_SERVER", socket_path().c_str(), 1);
  reset_cups_client();

  // -f keeps cupsd in the foreground, so pid_ is the daemon itself and the destructor can signal
  // and reap it.
  pid_ = spawn({kCupsd, "-f", "-c", r + "/etc/cupsd.conf", "-s", r + "/etc/cups-files.conf"});
  if (pid_ < 0) throw std::runtime_error("cupsd did not start");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // `lpstat -r` exits 0 either way, so ask the socket itself.
  while (!accepts_connections(socket_path())) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("cupsd not ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PrivateCups::~PrivateCups() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (had_previous_)
    ::setenv("CUPS_SERVER", previous_server_.c_str(), 1);
  else
    ::unsetenv("CUPS_SERVER");
  reset_cups_client();
}

void PrivateCups::add_raw_queue(const std::string& name, std::uint16_t port) {
  const std::string uri = "socket://127.0.0.1:" + std::to_string(port);
  // -E after -p enables the queue and lets it accept jobs; before -p it would ask for encryption
  // instead.
  if (run_program({"lpadmin", "-p", name, "-E", "-v", uri, "-m", "raw"}) != 0)
    throw std::runtime_error("lpadmin could not add " + name);
}

void PrivateCups::set_default(const std::string& name) {
  if (run_program({"lpadmin", "-d", name}) != 0)
    throw std::runtime_error("lpadmin could not make " + name + " the default");
}

}  // namespace verbix::test
