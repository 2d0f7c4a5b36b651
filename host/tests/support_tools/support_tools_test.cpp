/*
 * Checks where helper programs are looked for, how they are started and what the two commands
 * answer. The lookup tests use a made-up environment or PATH string; the command tests change the
 * real process environment through ScopedEnv and put small shell scripts in a temp folder. Each
 * script appends its tag to a marker file, which shows the copies that ran and their order. A
 * started program may still be running when the call returns, so the tests poll for its effects.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "core/support_tools/commands.h"
#include "core/support_tools/program_launcher.h"
#include "core/support_tools/program_locations.h"
#include "support/temp_dir.h"

namespace verbix::support_tools {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The lookup owns its map, and an absent name gives nullopt rather than an empty string.
// std::less<> lets find take the string_view directly.
EnvLookup fake_env(std::map<std::string, std::string, std::less<>> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Each row holds an environment and the candidate paths expected from it, in order; none of the
// files need to exist. In the last row neither value is an absolute path here, so both lists stay
// empty.
TEST(SupportToolLocations, FollowTheWindowsOrderAndKeepOnlyAbsolutePaths) {
  struct Case {
    std::map<std::string, std::string, std::less<>> env;
    std::vector<fs::path> anydesk;
    std::vector<fs::path> keyboard;
  };
  const std::vector<Case> cases = {
      // Defaults are Windows drive paths: relative here, so nothing is tried.
      {{}, {}, {}},
      {{{"ProgramFiles", "/pf"},
        {"ProgramFiles(x86)", "/pf86"},
        {"LOCALAPPDATA", "/local"},
        {"APPDATA", "/roaming"},
        {"WINDIR", "/win"}},
       {"/pf/AnyDesk/AnyDesk.exe", "/pf86/AnyDesk/AnyDesk.exe",
        "/local/Programs/AnyDesk/AnyDesk.exe", "/local/AnyDesk/AnyDesk.exe",
        "/roaming/AnyDesk/AnyDesk.exe"},
       {"/pf/Common Files/microsoft shared/ink/TabTip.exe", "/win/System32/osk.exe"}},
      {{{"APPDATA", "/roaming"}, {"WINDIR", "/win"}},
       {"/roaming/AnyDesk/AnyDesk.exe"},
       {"/win/System32/osk.exe"}},
      {{{"LOCALAPPDATA", "relative"}, {"ProgramFiles", "C:\\Program Files"}}, {}, {}},
  };
  for (const auto& c : cases) {
    auto env = fake_env(c.env);
    EXPECT_EQ(anydesk_locations(env), c.anydesk);
    EXPECT_EQ(keyboard_locations(env), c.keyboard);
  }
}

void write_script(const fs::path& file, const std::string& body, unsigned mode = 0755) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the semicolon; a script still open for writing could not
  // be executed. chmod then sets the exact mode whatever the umask.
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  ::chmod(file.c_str(), mode);
}

// Folders `a` and `b` hold entries that cannot be run, so both are passed over. In `a::b:d:c` the
// empty entry is skipped too, and `d` wins because it stands before `c`.
TEST(SupportToolLocations, PathSearchTakesFirstExecutableFileInAbsoluteFolders) {
  TempDir tmp;
  write_script(tmp / "a/anydesk", "", 0644);  // not executable
  fs::create_directories(tmp / "b/anydesk");  // a folder
  write_script(tmp / "c/anydesk", "");
  write_script(tmp / "d/anydesk", "");
  const std::string a = (tmp / "a").string(), b = (tmp / "b").string(), c = (tmp / "c").string(),
                    d = (tmp / "d").string();
  struct Case {
    std::string path;
    std::optional<fs::path> found;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {a + ":" + b, std::nullopt},
      {a + "::" + b + ":" + d + ":" + c, tmp / "d/anydesk"},
      {c + ":" + d, tmp / "c/anydesk"},
      // Relative entries would start whatever the working folder holds.
      {".:c:" + d, tmp / "d/anydesk"},
  };
  for (const auto& k : cases) EXPECT_EQ(find_on_path("anydesk", k.path), k.found) << k.path;
  // Joined to `a`, this would lead to the working script in `c`, yet a name with a slash must find
  // nothing.
  EXPECT_EQ(find_on_path("../c/anydesk", a), std::nullopt);
}

// Sets the variables the commands read for one test and puts them back after.
class ScopedEnv {
 public:
  // Clearing the variables keeps programs installed on the machine out of the tests. Names that
  // were unset are not saved, which tells the destructor to unset them again.
  ScopedEnv() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      if (v != nullptr) saved_[name] = v;
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const char* name : kNames) {
      auto it = saved_.find(name);
      if (it == saved_.end())
        ::unsetenv(name);
      else
        ::setenv(name, it->second.c_str(), 1);
    }
  }
  // Only names in kNames are put back, so a new variable has to be listed there first.
  void set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }

 private:
  static constexpr const char* kNames[] = {"PATH",         "ProgramFiles", "ProgramFiles(x86)",
                                           "LOCALAPPDATA", "APPDATA",      "WINDIR"};
  std::map<std::string, std::string> saved_;
};

// Lines the fake programs appended to `marker`, waiting up to five seconds for `count`.
std::vector<std::string> wait_for_lines(const fs::path& marker, std::size_t count) {
  std::vector<std::string> lines;
  // 500 tries of 10 ms. The whole file is read afresh each time, and a missing file counts as no
  // lines; after the last try the lines found so far are returned.
  for (int i = 0; i < 500; ++i) {
    lines.clear();
    std::ifstream in(marker);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

bool reaped_within_seconds(pid_t pid, int seconds) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < seconds * 100; ++i) {
    // A zombie keeps its /proc entry until it is waited for, so the entry going away means the
    // child was reaped, not just finished.
    if (!fs::exists(proc)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct SupportCommands : ::testing::Test {
  TempDir tmp;
  ScopedEnv env;
  CommandTable table;
  ManagedState state;
  CommandContext ctx{.state = state};
  // Built from `tmp`, so it must be declared after it.
  fs::path marker = tmp / "marker.txt";

  void SetUp() override {
    register_commands(table);
    env.set("PATH", tmp / "bin");
  }
  json call(std::string_view name) { return table.invoke(name, json::object(), ctx).value(); }
  void fake_program(const fs::path& file, const std::string& tag, unsigned mode = 0755) {
    // echo is built into the shell, so the script works with PATH reduced to the temp folder.
    write_script(file, "echo " + tag + " >> '" + marker.string() + "'", mode);
  }
};

TEST_F(SupportCommands, RegisteredInContractOrder) {
  ASSERT_EQ(table.commands().size(), 2u);
  EXPECT_EQ(table.commands()[0].name, "touch_keyboard_open");
  EXPECT_EQ(table.commands()[1].name, "anydesk_open");
}

// PATH first names a folder that was not created and is then empty. The missing marker file shows
// that no fake program ran.
TEST_F(SupportCommands, NothingInstalledReportsNotFound) {
  EXPECT_EQ(call("anydesk_open"), (json{{"ok", false}, {"error", kAnyDeskNotFound}}));
  EXPECT_EQ(call("touch_keyboard_open"), json(false));
  env.set("PATH", "");
  EXPECT_EQ(call("anydesk_open"), (json{{"ok", false}, {"error", kAnyDeskNotFound}}));
  EXPECT_EQ(call("touch_keyboard_open"), json(false));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SupportCommands, AnyDeskOnPathIsStarted) {
  fake_program(tmp / "bin/anydesk", "path-copy");
  EXPECT_EQ(call("anydesk_open"), (json{{"ok", true}}));
  EXPECT_EQ(wait_for_lines(marker, 1), std::vector<std::string>{"path-copy"});
}

TEST_F(SupportCommands, FixedLocationWinsOverPathAndDecidesEvenWhenItCannotStart) {
  fake_program(tmp / "bin/anydesk", "path-copy");
  fake_program(tmp / "roaming/AnyDesk/AnyDesk.exe", "roaming-copy");
  env.set("APPDATA", tmp / "roaming");
  EXPECT_EQ(call("anydesk_open"), (json{{"ok", true}}));
  EXPECT_EQ(wait_for_lines(marker, 1), std::vector<std::string>{"roaming-copy"});

  // A copy that exists but cannot run is reported; the PATH copy is not tried.
  fs::path local = tmp / "local/Programs/AnyDesk/AnyDesk.exe";
  // Mode 0644 makes the file exist but fail to execute. Its folder comes before the roaming one in
  // the search order, so it is chosen although the roaming copy would run.
  fake_program(local, "local-copy", 0644);
  env.set("LOCALAPPDATA", tmp / "local");
  EXPECT_EQ(call("anydesk_open"),
            (json{{"ok", false},
                  {"error", "не удалось запустить " + local.string() + ": Permission denied"}}));
  // Gives a copy started by mistake time to write its line; the wait_for_lines call below returns
  // at once because one line is already there.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(wait_for_lines(marker, 1), std::vector<std::string>{"roaming-copy"});
}

TEST_F(SupportCommands, KeyboardStartsEachTimeFromTheFirstLocationFound) {
  fake_program(tmp / "bin/onboard", "onboard");
  EXPECT_EQ(call("touch_keyboard_open"), json(true));
  EXPECT_EQ(call("touch_keyboard_open"), json(true));
  EXPECT_EQ(wait_for_lines(marker, 2), (std::vector<std::string>{"onboard", "onboard"}));

  // Without the touch keyboard, the classic one under WINDIR comes before PATH.
  fake_program(tmp / "win/System32/osk.exe", "osk");
  env.set("WINDIR", tmp / "win");
  // No TabTip.exe exists under this folder, so the search passes that candidate and goes on to
  // osk.exe.
  env.set("ProgramFiles", tmp / "pf");
  EXPECT_EQ(call("touch_keyboard_open"), json(true));
  // The marker is not cleared between calls, so the two earlier lines come first.
  EXPECT_EQ(wait_for_lines(marker, 3), (std::vector<std::string>{"onboard", "onboard", "osk"}));
}

TEST(ProgramLauncher, ChildIsReapedWithoutWaitingAndFailuresNameThePath) {
  TempDir tmp;
  write_script(tmp / "quick", "exit 0");
  // The test does not wait on the pid itself, so the reaping has to come from the code behind
  // start_program.
  auto pid = start_program(tmp / "quick");
  ASSERT_TRUE(pid.has_value()) << pid.error();
  EXPECT_TRUE(reaped_within_seconds(*pid, 5)) << "zombie left for pid " << *pid;

  EXPECT_EQ(start_program(tmp / "missing").error(),
            "не удалось запустить " + (tmp / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace verbix::support_tools
