// The real host binary reaches the storage, identity and anchor commands
// through `verbix-pos invoke`.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/command_table.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace verbix {
namespace {

namespace fs = std::filesystem;

// Each invoke starts the binary as a new process, so a read can return the earlier write only by
// way of the files on disk.
TEST(HeadlessInvoke, ReachesTheCommandsWithTheXdgFolders) {
  const char* build = std::getenv("VERBIX_BUILD_DIR");
  ASSERT_NE(build, nullptr) << "run through ctest, which sets VERBIX_BUILD_DIR";
  const fs::path binary = fs::path(build) / "host/verbix-pos";
  ASSERT_TRUE(fs::exists(binary)) << binary << " is not built";

  test::TempDir home;
  // Both base folders point inside the temporary home, and the commands are expected to add
  // app.verbix.pos beneath each of them.
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string()};
  auto invoke = [&](const std::string& name, const std::string& args) {
    return test::run_process({binary.string(), "invoke", name, args}, env);
  };
  const fs::path data = home / "data/app.verbix.pos";

  auto written = invoke("offline_data_write", R"({"value":{"queue":[1,2],"note":"Пион"}})");
  ASSERT_EQ(written.exit_code, 0) << written.err;
  // The inner parentheses keep the commas between the braces from splitting the macro's arguments.
  EXPECT_EQ(json::parse(written.out), (json{{"path", (data / "offline-data.json").string()}}));
  auto read = invoke("offline_data_read", "{}");
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(json::parse(read.out), (json{{"queue", {1, 2}}, {"note", "Пион"}}));

  ASSERT_EQ(invoke("pos_session_write", R"({"value":{"token":"abc"}})").exit_code, 0);
  // Writing a session also has to leave the sealing key in the config folder, apart from the data
  // folder that holds the documents.
  EXPECT_TRUE(fs::exists(home / "config/app.verbix.pos/sealing.key"));
  read = invoke("pos_session_read", "{}");
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(json::parse(read.out), (json{{"token", "abc"}}));

  // The identity and the anchor key land in the same data folder.
  auto identity = invoke("device_identity_get", "{}");
  ASSERT_EQ(identity.exit_code, 0) << identity.err;
  EXPECT_EQ(json::parse(identity.out)["platform"], "linux");
  EXPECT_TRUE(fs::exists(data / "device-identity.json"));
  auto anchor = invoke("network_anchor_identity", "{}");
  ASSERT_EQ(anchor.exit_code, 0) << anchor.err;
  EXPECT_EQ(json::parse(anchor.out)["keyId"].get<std::string>().size(), 64u);
  EXPECT_TRUE(fs::exists(data / "network-anchor-ed25519.key"));

  // A failure comes back on stderr with a non-zero exit.
  fs::remove(data / "offline-data.json");
  // The file is removed first because a folder cannot be created over it. With a folder under the
  // document's name the read has to fail.
  fs::create_directories(data / "offline-data.json");
  auto failed = invoke("offline_data_read", "{}");
  EXPECT_EQ(failed.exit_code, 1);
  // With a start position of 0, rfind can match only at the very beginning, so the result is 0
  // only when the error text begins with this prefix.
  EXPECT_EQ(failed.err.rfind("файловая операция не удалась: ", 0), 0u) << failed.err;
}

}  // namespace
}  // namespace verbix
