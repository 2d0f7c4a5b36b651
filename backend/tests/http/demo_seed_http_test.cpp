// The demo shop of `--seed demo`: the sign-in lines it prints once, and that
// every one of them opens a till of the running binary over HTTP.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <regex>
#include <set>

#include "store/db.h"
#include "support/backend_process.h"
#include "support/demo_sign_ins.h"
#include "support/temp_dir.h"
#include "support/test_store.h"
#include "support/till.h"

namespace verbix::backend::test {
namespace {

TEST(DemoSeed, PrintsWorkingSignInsOnceAndStoresOnlyHashes) {
  verbix::test::TempDir dir;
  PrintedDemo printed;
  {
    BackendProcess backend(dir / "shop.sqlite", {"--seed", "demo"});
    printed = parse_demo_sign_ins(backend.output());
    EXPECT_EQ(printed.organisation, "100001") << backend.output();
    ASSERT_EQ(printed.staff.size(), 4u) << backend.output();
    std::set<std::string> roles, pins, branch_sets;
    for (const PrintedStaff& s : printed.staff) {
      roles.insert(s["role"]);
      pins.insert(s["pin"]);
      branch_sets.insert(s["branches"]);
      EXPECT_GE(s["password"].size(), 12u);
      EXPECT_TRUE(std::regex_match(s["pin"], std::regex("[0-9]{4}")));
    }
    EXPECT_EQ(roles, (std::set<std::string>{"owner", "admin", "cashier", "florist"}));
    EXPECT_EQ(pins.size(), 4u);
    EXPECT_GE(branch_sets.size(), 3u);

    // Each one signs in, takes a free register of its first branch, opens it
    // with the PIN and signs out again, which frees the register for the next.
    int device = 0;
    for (const PrintedStaff& s : printed.staff) {
      SCOPED_TRACE(s["login"]);
      Till till(backend.port(), "demo-device-" + std::to_string(device++));
      HttpReply signed_in = till.login(printed.organisation, s["login"], s["password"]);
      ASSERT_EQ(signed_in.status, 200) << signed_in.body;
      std::string branch = s["branches"].substr(0, s["branches"].find(','));
      json free = till.get("/api/pos/branches/" + branch + "/registers/free").json_body();
      ASSERT_FALSE(free["registers"].empty()) << free;
      std::string register_id = free["registers"][0]["id"].dump();
      ASSERT_EQ(till.post("/api/pos/registers/" + register_id + "/claim").status, 200);
      HttpReply opened = till.post("/api/pos/auth/pin", {{"pin", s["pin"]}});
      ASSERT_EQ(opened.status, 200) << opened.body;
      EXPECT_EQ(opened.json_body()["session"]["user"]["login"], s["login"]);
      EXPECT_EQ(opened.json_body()["session"]["user"]["roleKey"], s["role"]);
      EXPECT_EQ(till.post("/api/pos/auth/logout").status, 200);
    }
    EXPECT_EQ(backend.stop(SIGTERM), 0);
  }

  // A second start finds the shop and prints nothing.
  {
    BackendProcess again(dir / "shop.sqlite", {"--seed", "demo"});
    EXPECT_EQ(again.output().find("demo staff"), std::string::npos) << again.output();
    EXPECT_EQ(again.output().find("password"), std::string::npos) << again.output();
  }
  store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kReader);
  auto query = db.query("SELECT password_hash, pin_hash FROM users");
  int users = 0;
  while (query.next()) {
    ++users;
    EXPECT_TRUE(query.row().get<std::string>("password_hash").starts_with("$argon2id$"));
    EXPECT_TRUE(query.row().get<std::string>("pin_hash").starts_with("$argon2id$"));
  }
  EXPECT_EQ(users, 4);
  std::string stored = store_contents(dir / "shop.sqlite");
  for (const PrintedStaff& s : printed.staff) {
    EXPECT_EQ(stored.find(s["password"]), std::string::npos) << s["login"];
  }
}

}  // namespace
}  // namespace verbix::backend::test
