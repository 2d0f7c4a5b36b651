// What the documents' files withstand beyond a crash: a second process
// writing at the same time, links planted in the data folder, a full disk,
// and other users of the machine.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "core/storage/commands.h"
#include "core/storage/file_ops.h"
#include "support/child_process.h"
#include "support/command_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace verbix {
namespace {

namespace fs = std::filesystem;
using storage::WriteStep;
using test::file_names;
using test::put;
using test::slurp;

const std::string kFail = "файловая операция не удалась: ";

std::string system_message(int err) {
  return std::error_code(err, std::system_category()).message();
}

bool is_temp_name(const std::string& name) {
  return name.ends_with(".tmp");
}

// A document whose every item names its writer and round, so a file stitched
// together from two writes is caught even when it parses.
json stamped(char writer, int round) {
  const std::string stamp = std::string(1, writer) + "-" + std::to_string(round);
  return {{"writer", std::string(1, writer)},
          {"round", round},
          {"items", json::array_t(6000, stamp + "-Роза красная")}};
}

// Empty when `v` is one writer's document, whole; else what is wrong with it.
std::string damage(const json& v) {
  if (!v.is_object() || !v.contains("writer") || !v.contains("round") || !v.contains("items"))
    return "not a document: " + v.dump().substr(0, 80);
  const std::string stamp = v["writer"].get<std::string>() + "-" +
                            std::to_string(v["round"].get<int>()) + "-Роза красная";
  if (v["items"].size() != 6000) return "items lost";
  for (const auto& item : v["items"])
    if (item != stamp) return "mixed: " + item.dump() + " in " + stamp;
  return "";
}

struct StorageFiles : ::testing::Test, test::CommandHarness {
  void SetUp() override { storage::register_commands(table); }
  fs::path file(std::string_view name) const { return ctx.data_dir / name; }
  std::vector<std::string> temp_files() const {
    std::vector<std::string> out;
    for (const auto& name : file_names(ctx.data_dir))
      if (is_temp_name(name)) out.push_back(name);
    return out;
  }
};

// `verbix-pos invoke` runs beside the till without the single-instance guard,
// so two processes can write one document at the same moment.
TEST_F(StorageFiles, TwoProcessesWritingInALoopNeverMixOrLoseTheDocument) {
  constexpr int kRounds = 25;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> writers;
  for (char writer : {'A', 'B'}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // both start when the parent closes the pipe
      int failures = 0;
      for (int round = 0; round < kRounds; ++round)
        if (!call("offline_data_write", {{"value", stamped(writer, round)}})) ++failures;
      _exit(failures);
    }
    writers.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);

  // The till reads meanwhile: every read is nothing yet, or one whole document.
  std::vector<std::string> bad_reads;
  std::vector<int> exit_codes(writers.size(), -1);
  auto finished = [&] {
    bool all = true;
    for (std::size_t i = 0; i < writers.size(); ++i) {
      int status = 0;
      if (exit_codes[i] < 0 && waitpid(writers[i], &status, WNOHANG) == writers[i])
        exit_codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      all &= exit_codes[i] >= 0;
    }
    return all;
  };
  do {
    auto r = call("offline_data_read");
    if (!r) {
      bad_reads.push_back(r.error().substr(0, 200));
    } else if (!r->is_null()) {
      if (auto d = damage(*r); !d.empty()) bad_reads.push_back(d);
    }
  } while (!finished());

  EXPECT_EQ(exit_codes, (std::vector<int>{0, 0})) << "failed writes per writer";
  EXPECT_TRUE(bad_reads.empty()) << bad_reads.size() << " bad reads, first: " << bad_reads[0];
  auto last = call("offline_data_read");
  ASSERT_TRUE(last.has_value()) << last.error();
  EXPECT_EQ(damage(*last), "");
  EXPECT_EQ((*last)["round"], kRounds - 1);
  EXPECT_EQ(file_names(ctx.data_dir),
            (std::vector<std::string>{"offline-data.json", "offline-data.json.lock"}));
}

// Someone who can write into the data folder plants links where the writer
// might create its files, aiming at a file of theirs or of the user's.
TEST_F(StorageFiles, PlantedLinksAreNeverFollowed) {
  const fs::path victim = home / "victim.txt";
  struct Case {
    const char* command;
    const char* document;
    std::string planted;  // name of the link inside the data folder
    bool write_succeeds;
  };
  const Case cases[] = {
      {"offline_data_write", "offline-data.json", "offline-data.json.tmp", true},
      {"pos_session_write", "pos-session.json", "pos-session.json.tmp", true},
      {"offline_data_write", "offline-data.json", "offline-data.json.0123456789abcdef.tmp", true},
      // The lock is opened without following links too; that write just fails.
      {"offline_data_write", "offline-data.json", "offline-data.json.lock", false},
  };
  for (const auto& c : cases) {
    fs::remove_all(ctx.data_dir);
    ASSERT_TRUE(call(c.command, {{"value", {{"token", "old"}}}}).has_value());
    const std::string before = slurp(file(c.document));
    put(victim, "precious");
    fs::remove(file(c.planted));
    fs::create_symlink(victim, file(c.planted));

    auto r = call(c.command, {{"value", {{"token", "new"}}}});
    EXPECT_EQ(r.has_value(), c.write_succeeds) << c.planted << ": " << (r ? "" : r.error());
    EXPECT_EQ(slurp(victim), "precious") << c.planted;
    EXPECT_FALSE(fs::is_symlink(file(c.document))) << c.planted;
    if (c.write_succeeds) {
      EXPECT_NE(slurp(file(c.document)), before) << c.planted;
      // Taken for a leftover of a dead write and removed.
      EXPECT_FALSE(fs::is_symlink(file(c.planted))) << c.planted;
    } else {
      EXPECT_EQ(r ? "" : r.error(), kFail + system_message(ELOOP)) << c.planted;
      EXPECT_EQ(slurp(file(c.document)), before) << c.planted;
    }
    EXPECT_EQ(temp_files(), std::vector<std::string>{}) << c.planted;
  }
}

int g_fail_at = -1;

int fail_with_no_space(WriteStep step) {
  return static_cast<int>(step) == g_fail_at ? ENOSPC : 0;
}

// Every step before the new content takes the document's place can fail; none
// may leave its temporary file behind to eat the space the next write needs.
TEST_F(StorageFiles, FailedWritesLeaveNoTemporaryFile) {
  const json old_value = {{"queue", {1, 2, 3}}};
  storage::test_hooks::set_write_step_hook(fail_with_no_space);
  for (WriteStep step : {WriteStep::kTempOpened, WriteStep::kTempHalfWritten,
                         WriteStep::kTempWritten, WriteStep::kTempSynced, WriteStep::kTempClosed,
                         WriteStep::kOldBackupRemoved, WriteStep::kCurrentMovedToBackup}) {
    g_fail_at = -1;
    fs::remove_all(ctx.data_dir);
    ASSERT_TRUE(call("offline_data_write", {{"value", old_value}}).has_value());
    g_fail_at = static_cast<int>(step);
    auto r = call("offline_data_write", {{"value", {{"queue", json::array()}}}});
    g_fail_at = -1;
    ASSERT_FALSE(r.has_value()) << static_cast<int>(step);
    EXPECT_EQ(r.error(), kFail + system_message(ENOSPC)) << static_cast<int>(step);
    EXPECT_EQ(temp_files(), std::vector<std::string>{}) << static_cast<int>(step);
    EXPECT_EQ(call("offline_data_read").value(), old_value) << static_cast<int>(step);
  }
  storage::test_hooks::set_write_step_hook(nullptr);
}

// Makes this (single-threaded) process root of its own mount namespace: as
// root directly, or through a user namespace where those are allowed.
bool own_mount_namespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  return true;
}

// A real full disk: a small tmpfs in a child process of its own. Skipped where
// the machine lets no test mount one; the injected failures above still run.
TEST_F(StorageFiles, WriteOnAFullFileSystemKeepsTheOldDocumentAndNoTemporaryFile) {
  constexpr int kCannotMount = 77;
  const fs::path mount_point = home / "small";
  const fs::path report = home / "report.json";
  fs::create_directories(mount_point);
  const int code = test::run_forked([&] {
    if (!own_mount_namespace()) return kCannotMount;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotMount;
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=256k") != 0) return kCannotMount;
    ctx.data_dir = mount_point / "data";
    const json old_value = {{"queue", {1, 2, 3}}};
    if (!call("offline_data_write", {{"value", old_value}})) return 2;
    // Fill what is left.
    {
      std::ofstream filler(mount_point / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    }
    json out;
    const json big = {{"items", json::array_t(5000, "Пион розовый")}};
    auto failed = call("offline_data_write", {{"value", big}});
    out["error"] = failed ? "" : failed.error();
    out["files"] = file_names(ctx.data_dir);
    auto read = call("offline_data_read");
    out["read"] = read ? *read : json(read.error());
    // With room again, the next write goes through.
    fs::remove(mount_point / "filler");
    out["retry"] = call("offline_data_write", {{"value", big}}).has_value();
    std::ofstream(report) << out.dump();
    return 0;
  });
  if (code == kCannotMount) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(code, 0);
  const json out = json::parse(slurp(report));
  EXPECT_EQ(out["error"], kFail + system_message(ENOSPC));
  EXPECT_EQ(out["files"], json({"offline-data.json", "offline-data.json.lock"}));
  EXPECT_EQ(out["read"], json({{"queue", {1, 2, 3}}}));
  EXPECT_EQ(out["retry"], true);
}

// The offline data holds customers' names, phones and debts; the session the
// cashier's token. Other accounts on the till must not read either.
TEST_F(StorageFiles, DataFolderAndDocumentsAreForTheUserAlone) {
  // The modes must not rely on a kind umask.
  struct NoUmask {
    mode_t old = umask(0);
    ~NoUmask() { umask(old); }
  } no_umask;
  auto mode_of = [](const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  // As an older version left it: the folder and the document open to all.
  put(file("offline-data.json"), R"({"v":1})");
  fs::permissions(ctx.data_dir, fs::perms(0755));
  fs::permissions(file("offline-data.json"), fs::perms(0644));

  ASSERT_TRUE(call("offline_data_write", {{"value", {{"v", 2}}}}).has_value());
  ASSERT_TRUE(call("pos_session_write", {{"value", {{"token", "t"}}}}).has_value());
  EXPECT_EQ(mode_of(ctx.data_dir), 0700u);
  for (const auto& name : file_names(ctx.data_dir)) EXPECT_EQ(mode_of(file(name)), 0600u) << name;
  EXPECT_EQ(file_names(ctx.data_dir).size(), 4u);

  // A folder made by the first read is private from the start.
  fs::remove_all(ctx.data_dir);
  ASSERT_TRUE(call("offline_data_read").has_value());
  EXPECT_EQ(mode_of(ctx.data_dir), 0700u);
}

}  // namespace
}  // namespace verbix
