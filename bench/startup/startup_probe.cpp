// Starts the host repeatedly, alternating the UI build and the blank page
// (--blank-page, the shell's floor), and reports medians of
//   - process start to the main window first mapped (the host prints the
//     CLOCK_MONOTONIC time of that with --print-startup-timing), and
//   - the resident memory of the whole process tree (host plus its WebKit
//     children, summed from /proc) a moment after the window shows.
//
//   startup_probe HOST RUNS
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counted from just before the fork, so the limit covers process start as well as the wait for
// output.
constexpr int kShowTimeoutMs = 30000;
constexpr int kSettleMs = 1500;
// Limits on how far the UI build may exceed the blank page, not on its absolute figures: main
// compares them with the difference of the two medians.
constexpr double kTargetStartupMs = 150, kTargetRssMib = 100;

std::int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// pid -> parent pid for every process.
std::map<int, int> parents() {
  std::map<int, int> out;
  // A snapshot that can be stale at once: a process that exits between the listing and the read
  // has no readable stat line and is skipped.
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(e.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // The command name sits in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from the last ')'. In "42 (a) b) S 7 ..." the text after it is "S 7 ...",
    // giving state S and parent 7.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    if (rest >> state >> ppid) out[std::stoi(name)] = ppid;
  }
  return out;
}

// Breadth-first walk: out is both the result and the work queue, and grows while it is scanned,
// hence the index instead of an iterator. The root is included even when it has already exited.
std::vector<int> tree(int root) {
  auto ppid = parents();
  std::vector<int> out{root};
  for (std::size_t i = 0; i < out.size(); ++i)
    for (const auto& [pid, parent] : ppid)
      if (parent == out[i]) out.push_back(pid);
  return out;
}

// Gives 0 for a process that is gone or has no VmRSS line, such as a zombie. The kernel reports
// kB, so 204800 becomes 200 MiB. Pages shared between processes count once in each, so the sum
// over a tree exceeds the physical memory used.
double rss_mib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      double kib;
      in >> kib;
      return kib / 1024.0;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

struct Sample {
  double startup_ms;
  double rss_mib;
  int processes;
};

// One launch with a fresh, empty home folder, so no run profits from files an earlier one left.
// Empty when the setup fails, the host closes its output early or the deadline passes.
std::optional<Sample> run_once(const std::string& host, bool blank) {
  char tmpl[] = "/tmp/verbix-startup-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return std::nullopt;
  fs::path home(tmpl);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  std::int64_t spawned = now_ns();
  pid_t pid = fork();
  if (pid == 0) {
    // A private network namespace keeps the host's single-instance name
    // apart from any other host on the machine.
    unshare(CLONE_NEWNET);
    // The copy on descriptor 1 does not inherit close-on-exec, so the host keeps its stdout while
    // both original pipe ends close at exec.
    dup2(out[1], 1);
    setenv("HOME", tmpl, 1);
    for (const char* k : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      setenv(k, (home / k).c_str(), 1);
    std::vector<const char*> argv{host.c_str(), "--print-startup-timing"};
    if (blank) argv.push_back("--blank-page");
    argv.push_back(nullptr);
    execv(host.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only if exec fails. _exit skips the parent's exit handlers and buffered output
    // copied by the fork; the parent then reads end of file and gives up early.
    _exit(127);
  }
  // Without this the parent would hold a write end itself and never see end of file when the host
  // dies.
  close(out[1]);
  std::string text;
  std::optional<std::int64_t> shown;
  std::int64_t deadline = spawned + std::int64_t{kShowTimeoutMs} * 1'000'000;
  while (!shown && now_ns() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // Wakes at least every 100 ms so that the deadline is checked even when the host prints
    // nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    auto at = text.find("startup-shown-ns ");
    // The number may arrive split over two reads, so it is parsed only once its newline is there.
    // The marker is 17 characters long.
    if (at != std::string::npos && text.find('\n', at) != std::string::npos)
      shown = std::stoll(text.substr(at + 17));
  }
  std::optional<Sample> sample;
  if (shown) {
    usleep(kSettleMs * 1000);
    auto pids = tree(pid);
    double rss = 0;
    for (int p : pids) rss += rss_mib(p);
    // Both times come from CLOCK_MONOTONIC, which all processes on the machine share, so they can
    // be subtracted: 250,000,000 ns apart gives 250 ms.
    sample = Sample{(*shown - spawned) / 1e6, rss, static_cast<int>(pids.size())};
  }
  // Listed afresh, and before any signal: once the host dies its children get another parent and
  // could no longer be found from its pid.
  auto pids = tree(pid);
  for (int p : pids) kill(p, SIGTERM);
  usleep(300 * 1000);
  for (int p : pids) kill(p, SIGKILL);
  // Reaps the host, the only direct child; the home folder goes after that, when the processes
  // have been told to stop.
  waitpid(pid, nullptr, 0);
  close(out[0]);
  fs::remove_all(home);
  return sample;
}

// Needs at least one value. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: startup_probe HOST RUNS\n");
    return 2;
  }
  std::string host = argv[1];
  // Text that is not a number reads as 0 and becomes one run, so the medians have a value to work
  // on.
  int runs = std::max(1, std::atoi(argv[2]));
  std::vector<double> ui_ms, ui_rss, blank_ms, blank_rss;
  run_once(host, true);  // warms the disk cache; not counted
  for (int i = 0; i < runs; ++i) {
    // Both variants run in every round, so a slow drift in machine load touches both sets of
    // samples alike.
    for (bool blank : {true, false}) {
      auto s = run_once(host, blank);
      if (!s) {
        std::fprintf(stderr, "run %d (%s): the window never showed\n", i,
                     blank ? "blank page" : "UI");
        return 1;
      }
      std::printf("run %d %-10s start to window %7.1f ms, tree RSS %7.1f MiB (%d processes)\n", i,
                  blank ? "blank page" : "UI", s->startup_ms, s->rss_mib, s->processes);
      (blank ? blank_ms : ui_ms).push_back(s->startup_ms);
      (blank ? blank_rss : ui_rss).push_back(s->rss_mib);
    }
  }
  double dms = median(ui_ms) - median(blank_ms);
  double drss = median(ui_rss) - median(blank_rss);
  std::printf("\nmedian of %d runs          UI      blank page   difference   target\n", runs);
  std::printf("start to window (ms)  %8.1f   %8.1f   %+9.1f    <= %.0f  %s\n", median(ui_ms),
              median(blank_ms), dms, kTargetStartupMs, dms <= kTargetStartupMs ? "met" : "MISSED");
  std::printf("process tree RSS (MiB)%8.1f   %8.1f   %+9.1f    <= %.0f  %s\n", median(ui_rss),
              median(blank_rss), drss, kTargetRssMib, drss <= kTargetRssMib ? "met" : "MISSED");
  std::printf("ratio UI / blank page: time %.2f, memory %.2f\n", median(ui_ms) / median(blank_ms),
              median(ui_rss) / median(blank_rss));
  // A missed target shows only in the printed table; the exit code reports failed runs and bad
  // usage.
  return 0;
}
