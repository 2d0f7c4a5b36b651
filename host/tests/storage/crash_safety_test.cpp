// Real crashes: a forked child writes through the command table and is killed
// with SIGKILL at a chosen step of the replace; the parent then reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "core/storage/commands.h"
#include "core/storage/file_ops.h"
#include "core/storage/sealer.h"
#include "support/temp_dir.h"

namespace verbix {
namespace {

namespace fs = std::filesystem;
using storage::kWriteStepCount;
using storage::WriteStep;

int g_kill_at = -1;

int kill_at_step(WriteStep step) {
  if (static_cast<int>(step) == g_kill_at) raise(SIGKILL);
  return 0;
}

// Runs `body` in a child that dies at step `step`; true when it died there.
bool crash_at(int step, const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    g_kill_at = step;
    storage::test_hooks::set_write_step_hook(kill_at_step);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A document big enough that "half written" is a real state on disk.
json document(const std::string& tag) {
  json items = json::array();
  for (int i = 0; i < 2000; ++i) items.push_back({{"id", i}, {"name", "Тюльпан " + tag}});
  return {{"tag", tag}, {"items", items}};
}

struct CrashSafety : ::testing::Test {
  test::TempDir home;
  CommandTable table;
  ManagedState state;
  CommandContext ctx{.data_dir = home / "data", .config_dir = home / "config", .state = state};

  void SetUp() override { storage::register_commands(table); }
  CommandResult call(std::string_view name, const json& args = json::object()) {
    return table.invoke(name, args, ctx);
  }
  bool crash_writing(int step, const json& value) {
    return crash_at(step, [&] { (void)call("offline_data_write", {{"value", value}}); });
  }
  // The tag of what a read sees; "null" for nothing, the error text on failure.
  std::string read_tag() {
    auto r = call("offline_data_read");
    if (!r) return "error: " + r.error();
    return r->is_null() ? "null" : r->at("tag").get<std::string>();
  }
};

TEST_F(CrashSafety, FirstWriteKilledAtAnyStepReadsNothingOrTheNewDocument) {
  for (int step = 0; step < kWriteStepCount; ++step) {
    fs::remove_all(ctx.data_dir);
    ASSERT_TRUE(crash_writing(step, document("new"))) << step;
    const std::string seen = read_tag();
    EXPECT_TRUE(seen == "null" || seen == "new") << "step " << step << ": " << seen;
    // Whatever was left behind, the next write completes and is read back.
    ASSERT_TRUE(call("offline_data_write", {{"value", document("after")}}).has_value());
    EXPECT_EQ(read_tag(), "after") << step;
  }
}

TEST_F(CrashSafety, ReplaceKilledAtAnyStepReadsTheOldOrTheNewDocument) {
  for (int step = 0; step < kWriteStepCount; ++step) {
    fs::remove_all(ctx.data_dir);
    ASSERT_TRUE(call("offline_data_write", {{"value", document("old")}}).has_value());
    ASSERT_TRUE(crash_writing(step, document("new"))) << step;
    const std::string seen = read_tag();
    EXPECT_TRUE(seen == "old" || seen == "new") << "step " << step << ": " << seen;
  }
}

// A second crash before anything read the folder after the first one: the
// write must not throw away the backup that is then the only good copy.
TEST_F(CrashSafety, TwoCrashesInARowNeverLoseTheDocument) {
  for (int first = 0; first < kWriteStepCount; ++first) {
    for (int second = 0; second < kWriteStepCount; ++second) {
      fs::remove_all(ctx.data_dir);
      ASSERT_TRUE(call("offline_data_write", {{"value", document("a")}}).has_value());
      ASSERT_TRUE(crash_writing(first, document("b")));
      ASSERT_TRUE(crash_writing(second, document("c")));
      const std::string seen = read_tag();
      EXPECT_TRUE(seen == "a" || seen == "b" || seen == "c")
          << "steps " << first << ", " << second << ": " << seen;
    }
  }
}

TEST_F(CrashSafety, SealedSessionSurvivesACrashedReplace) {
  const json old_session = {{"token", "old"}};
  const json new_session = {{"token", "new"}};
  for (int step = 0; step < kWriteStepCount; ++step) {
    fs::remove_all(ctx.data_dir);
    ASSERT_TRUE(call("pos_session_write", {{"value", old_session}}).has_value());
    ASSERT_TRUE(crash_at(step, [&] { (void)call("pos_session_write", {{"value", new_session}}); }));
    auto r = call("pos_session_read");
    ASSERT_TRUE(r.has_value()) << "step " << step << ": " << r.error();
    EXPECT_TRUE(*r == old_session || *r == new_session) << "step " << step << ": " << *r;
  }
}

// Several processes sealing at once on a fresh profile must agree on one key,
// or some of them would write sessions nobody can open later.
TEST(SealingKey, ProcessesRacingToCreateItEndWithOneKey) {
  test::TempDir home;
  const fs::path config = home / "config/app.verbix.pos";
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  constexpr int kChildren = 6;
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // released together when the parent closes the pipe
      auto sealed = storage::user_sealer(config)->seal(std::vector<std::uint8_t>{'o', 'k'});
      if (!sealed) _exit(2);
      FILE* f = std::fopen((home / ("sealed-" + std::to_string(i))).c_str(), "wb");
      std::fwrite(sealed->data(), 1, sealed->size(), f);
      std::fclose(f);
      _exit(0);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto sealer = storage::user_sealer(config);
  for (int i = 0; i < kChildren; ++i) {
    FILE* f = std::fopen((home / ("sealed-" + std::to_string(i))).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::uint8_t> bytes(256);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    auto plain = sealer->unseal(bytes);
    ASSERT_TRUE(plain.has_value()) << "child " << i << ": " << plain.error();
    EXPECT_EQ(*plain, (std::vector<std::uint8_t>{'o', 'k'}));
  }
  // Only the key itself remains in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(config)) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace verbix
