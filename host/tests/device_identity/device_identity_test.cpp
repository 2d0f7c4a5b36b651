/*
 * Runs the device_identity_get command against a real JSON file in the harness's data folder and
 * compares the answer with the bytes on disk. Tests share a fixture: a first get() creates the
 * file, a test may then edit, damage or move it, and a further get() shows what is kept and what
 * is made anew. Values taken from the environment are pinned by a scope guard, since variables
 * belong to the whole process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "core/app_config.h"
#include "core/device_identity/commands.h"
#include "core/device_identity/identity.h"
#include "core/storage/document_store.h"
#include "support/command_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace verbix {
namespace {

using test::put;
using test::slurp;

namespace fs = std::filesystem;

// Returns 0 when stat fails. A file replaced by renaming a new one over it gets another inode, so
// an equal number before and after speaks against such a replacement.
ino_t inode(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets or unsets one variable for the scope of a test, then puts it back.
class ScopedEnv {
 public:
  // The old value is copied into a std::string before set() runs, because setenv may invalidate
  // the pointer that getenv returned.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& v) {
    // An empty string and nullopt differ here: "" leaves the variable set but empty, nullopt
    // removes it. The device name cases depend on that difference.
    if (v)
      setenv(name_, v->c_str(), 1);
    else
      unsetenv(name_);
  }
  // Not owned, and the destructor still reads it, so the name must outlive the object; string
  // literals do.
  const char* name_;
  // Stays nullopt if the variable was not set before, so the destructor unsets it again instead of
  // leaving it empty.
  std::optional<std::string> old_;
};

// Lowercase only, with version digit 4 and a variant digit from 8 to b. It has no anchors because
// regex_match has to match the whole string.
const std::regex kUuidV4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Base classes are initialised before members, so ctx.data_dir is ready when the path of the file
// is built from it.
struct DeviceIdentityCommand : ::testing::Test, test::CommandHarness {
  fs::path file = ctx.data_dir / "device-identity.json";

  void SetUp() override { device_identity::register_commands(table); }
  CommandResult get() { return table.invoke("device_identity_get", json::object(), ctx); }
  // Changes one key of the current identity on disk and returns the JSON as stored. get() comes
  // first, so the file exists with the other keys valid.
  json stored_with(const std::string& key, const json& value) {
    json v = get().value();
    v[key] = value;
    put(file, v.dump(2));
    return v;
  }
};

TEST_F(DeviceIdentityCommand, FirstCallCreatesThePrettyPrintedFile) {
  ScopedEnv computer("COMPUTERNAME", "KASSA-1");
  json id = get().value();
  std::vector<std::string> keys;
  for (auto& [k, v] : id.items()) keys.push_back(k);
  // The order counts too: sorted keys would put appVersion first.
  EXPECT_EQ(keys, (std::vector<std::string>{"deviceKey", "deviceName", "platform", "deviceType",
                                            "osName", "appVersion"}));
  EXPECT_TRUE(std::regex_match(id["deviceKey"].get<std::string>(), kUuidV4)) << id["deviceKey"];
  EXPECT_EQ(id["deviceName"], "KASSA-1");
  EXPECT_EQ(id["platform"], "linux");
  EXPECT_EQ(id["deviceType"], "desktop");
  EXPECT_EQ(id["osName"], "linux x86_64");
  EXPECT_EQ(id["appVersion"], config::kVersion);
  EXPECT_EQ(slurp(file), id.dump(2));
  // The 17 characters are the brace, the newline and two spaces (4), the quoted key (11), then
  // colon and space (2). They pin the two-space indent.
  EXPECT_EQ(slurp(file).substr(0, 17), "{\n  \"deviceKey\": ");
  // No temporary file of the write is left beside it.
  for (const auto& entry : fs::directory_iterator(ctx.data_dir)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

TEST_F(DeviceIdentityCommand, LaterCallsReturnTheSameIdentityWithoutRewriting) {
  json first = get().value();
  // A key the program does not know survives because the file is not rewritten.
  json with_extra = first;
  with_extra["note"] = "kept";
  put(file, with_extra.dump(2));
  const ino_t before = inode(file);
  // The answer equals the first one without "note": the extra key stays on disk but is not
  // returned.
  EXPECT_EQ(get().value(), first);
  EXPECT_EQ(get().value(), first);
  // The inode catches a replaced file, while the surviving "note" below also catches an overwrite
  // in place.
  EXPECT_EQ(inode(file), before);
  EXPECT_EQ(json::parse(slurp(file))["note"], "kept");
}

TEST_F(DeviceIdentityCommand, NewAppVersionIsWrittenAndEverythingElseKept) {
  json old = stored_with("appVersion", "1.0.3");
  // A name unlike the one the environment gives shows that the stored name wins over a newly
  // derived one when the version is updated.
  old["deviceName"] = "Старая касса";
  put(file, old.dump(2));
  json now = get().value();
  EXPECT_EQ(now["appVersion"], config::kVersion);
  EXPECT_EQ(now["deviceKey"], old["deviceKey"]);
  EXPECT_EQ(now["deviceName"], "Старая касса");
  EXPECT_EQ(slurp(file), now.dump(2));
}

TEST_F(DeviceIdentityCommand, UnusableFilesGiveWayToANewIdentity) {
  const json good = get().value();
  const std::string key = good["deviceKey"];
  // The last two copies keep a valid deviceKey, so a different key afterwards shows that one bad
  // field discards the whole identity.
  json blank_key = good, no_os = good, number_os = good;
  blank_key["deviceKey"] = "   ";
  no_os.erase("osName");
  number_os["osName"] = 7;
  for (const std::string& text :
       {blank_key.dump(2), no_os.dump(2), number_os.dump(2), std::string("{"), std::string(""),
        std::string("[1,2]"), std::string("null")}) {
    put(file, text);
    json fresh = get().value();
    EXPECT_NE(fresh["deviceKey"], key) << text;
    EXPECT_TRUE(std::regex_match(fresh["deviceKey"].get<std::string>(), kUuidV4));
    EXPECT_EQ(slurp(file), fresh.dump(2)) << text;
  }
}

TEST_F(DeviceIdentityCommand, DeviceNameFollowsTheEnvironment) {
  using V = std::optional<std::string>;
  struct Case {
    V computer, host;
    std::string expected;
  };
  // Only an unset COMPUTERNAME falls through to HOSTNAME. One that is set but blank leads straight
  // to "POS desktop", even with HOSTNAME at "till-2". A name that is not blank is used with its
  // outer spaces.
  for (const Case& c :
       {Case{std::nullopt, std::nullopt, "POS desktop"}, Case{"", std::nullopt, "POS desktop"},
        Case{"", "till-2", "POS desktop"}, Case{" \t", std::nullopt, "POS desktop"},
        Case{std::nullopt, "till-2", "till-2"}, Case{" Касса 1 ", "till-2", " Касса 1 "}}) {
    ScopedEnv computer("COMPUTERNAME", c.computer);
    ScopedEnv host("HOSTNAME", c.host);
    // Without this, later cases would read back the deviceName stored by the first one.
    fs::remove(file);
    EXPECT_EQ(get().value()["deviceName"], c.expected)
        << c.computer.value_or("<unset>") << " / " << c.host.value_or("<unset>");
  }
}

TEST_F(DeviceIdentityCommand, IdentityIsRecoveredFromAnInterruptedReplace) {
  const json first = get().value();
  // Leaves the state of a replace that stopped after the old file was moved aside and before the
  // new one took its name.
  fs::rename(file, ctx.data_dir / "device-identity.json.bak");
  EXPECT_EQ(get().value(), first);
}

TEST_F(DeviceIdentityCommand, FailuresReturnNoIdentity) {
  ctx.data_dir.clear();
  EXPECT_EQ(get().error(), storage::kDataFolderError);

  // A regular file stands where a parent folder is needed, so creating the data folder fails
  // whatever rights the test runs with.
  put(home / "blocked", "x");
  ctx.data_dir = home / "blocked/app.verbix.pos";
  auto r = get();
  ASSERT_FALSE(r.has_value());
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(r.error().rfind(storage::kFileErrorPrefix, 0), 0u) << r.error();

  // A bare file name has no parent folder, which is an error of its own.
  EXPECT_EQ(device_identity::load_or_create("device-identity.json", "1").error(),
            device_identity::kFolderError);
}

}  // namespace
}  // namespace verbix
