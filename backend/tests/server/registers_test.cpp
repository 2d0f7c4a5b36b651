// Branches and registers as the sign-in's selection steps see them, and the
// claim that binds a register to one device until sign-out.
#include <gtest/gtest.h>

#include <future>

#include "routes/routes.h"
#include "store/sessions.h"
#include "support/shop_fixture.h"
#include "support/test_server.h"
#include "support/till.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// Signs devices in as different members of staff and lets them list and claim registers over HTTP.
// The fixture makes a fresh shop for each test, signed_in() returns a till whose later calls act
// for that person, and the small helpers build paths and pick ids out of answers. A register is
// held through a session, so the tests look at it from the claim's status, from the lists and from
// the session read back. Moving to another register, signing out and running out of time each free
// it, and the last test lets eight devices race for one.
class RegistersTest : public ::testing::Test {
 protected:
  RegistersTest()
      : server({.routes = [](Router& router) { router = shop_routes(); },
                .prepare = [this](store::Db& db) { shop = make_shop(db); }}) {}

  // The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. After a failed login the till is still returned, and the calls that follow fail too.
  Till signed_in(const std::string& device, const StaffLogin& who) {
    Till t(server.port(), device);
    HttpReply reply = t.login(shop.code, who.login, who.password);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return t;
  }
  static std::string claim(std::int64_t id) {
    return "/api/pos/registers/" + std::to_string(id) + "/claim";
  }
  static std::string free_of(std::int64_t branch) {
    return "/api/pos/branches/" + std::to_string(branch) + "/registers/free";
  }
  // Keeps the order of the list, so comparisons with the result check the sorting as well as the
  // contents.
  static std::vector<std::int64_t> ids(const json& list) {
    std::vector<std::int64_t> out;
    for (const json& item : list) out.push_back(item["id"]);
    return out;
  }

  // Has to stay declared before server, whose prepare step assigns to it; the other way round it
  // could be written before it is built.
  Shop shop;
  TestServer server;
};

TEST_F(RegistersTest, BranchesAreThoseThePersonMayWorkIn) {
  json cashier = signed_in("a", shop.cashier).get("/api/pos/branches").json_body();
  EXPECT_EQ(ids(cashier["branches"]), std::vector<std::int64_t>{shop.centre});
  // The shop has three branches, but the closed one is not counted, and the total is the same
  // whatever the person may see. The owner below gets all three listed, the closed one marked as
  // not active.
  EXPECT_EQ(cashier["meta"], (json{{"totalBranches", 2}}));
  EXPECT_EQ(cashier["branches"][0]["address"], "Садовая, 1");

  json owner = signed_in("b", shop.owner).get("/api/pos/branches").json_body();
  EXPECT_EQ(ids(owner["branches"]),
            (std::vector<std::int64_t>{shop.centre, shop.south, shop.closed_branch}));
  EXPECT_EQ(owner["branches"][1]["allowNegativeStock"], true);
  EXPECT_EQ(owner["branches"][2]["active"], false);

  // Having no branch is not an error: the answer is an empty array, with the reason given in meta.
  json newcomer = signed_in("c", shop.newcomer).get("/api/pos/branches").json_body();
  EXPECT_EQ(newcomer["branches"], json::array());
  EXPECT_EQ(newcomer["meta"], (json{{"totalBranches", 2}, {"reason", "no_branch_access"}}));

  // Every branch of the organisation, for completing the session's branch.
  EXPECT_EQ(ids(signed_in("d", shop.cashier).get("/api/branches").json_body()["branches"]),
            (std::vector<std::int64_t>{shop.centre, shop.south, shop.closed_branch}));
}

TEST_F(RegistersTest, FreeRegistersLeaveOutHeldAndDisabledOnes) {
  Till a = signed_in("a", shop.cashier);
  json before = a.get(free_of(shop.centre)).json_body();
  EXPECT_EQ(ids(before["registers"]), (std::vector<std::int64_t>{shop.centre_1, shop.centre_2}));
  // The disabled register of this branch is missing from the list and shows up only in this count;
  // totalActive leaves it out.
  EXPECT_EQ(before["meta"], (json{{"totalActive", 2}, {"occupied", 0}, {"disabled", 1}}));
  EXPECT_EQ(before["registers"][0]["available"], true);
  EXPECT_EQ(before["registers"][0]["branchId"], shop.centre);

  ASSERT_EQ(a.post(claim(shop.centre_1)).status, 200);
  // Held by this device too: the till restores its own register by claiming it, not from here.
  for (const Till& t : {a, signed_in("b", shop.admin)}) {
    json after = t.get(free_of(shop.centre)).json_body();
    EXPECT_EQ(ids(after["registers"]), std::vector<std::int64_t>{shop.centre_2});
    // Of two active registers one is held, so one is left in the list. The totals stay as they
    // were and only occupied moves.
    EXPECT_EQ(after["meta"], (json{{"totalActive", 2}, {"occupied", 1}, {"disabled", 1}}));
  }

  json all = a.get("/api/pos/registers").json_body()["registers"];
  // Unlike the free list, this one keeps held registers and marks them as not available. It also
  // covers the south branch, where this cashier may not work.
  EXPECT_EQ(ids(all), (std::vector<std::int64_t>{shop.centre_1, shop.centre_2, shop.south_1}));
  EXPECT_EQ(all[0]["available"], false);
  EXPECT_EQ(all[1]["available"], true);
  json south = a.get("/api/pos/registers?branchId=" + std::to_string(shop.south)).json_body();
  EXPECT_EQ(ids(south["registers"]), std::vector<std::int64_t>{shop.south_1});

  // The free list does check access: 403 for a branch that exists but is closed to this cashier,
  // 404 for an unknown id or one that is not a number.
  EXPECT_EQ(a.get(free_of(shop.south)).status, 403);
  EXPECT_EQ(a.get(free_of(999)).status, 404);
  EXPECT_EQ(a.get("/api/pos/branches/abc/registers/free").status, 404);
}

TEST_F(RegistersTest, ARegisterIsBoundToOneDeviceUntilSignOut) {
  Till a = signed_in("device-a", shop.cashier);
  Till b = signed_in("device-b", shop.admin);
  HttpReply claimed = a.post(claim(shop.centre_1));
  ASSERT_EQ(claimed.status, 200) << claimed.body;
  json answer = claimed.json_body();
  EXPECT_EQ(answer["register"]["id"], shop.centre_1);
  EXPECT_EQ(answer["branch"]["id"], shop.centre);
  EXPECT_EQ(answer["session"]["register"]["id"], shop.centre_1);
  EXPECT_FALSE(answer["session"]["device"]["lockedAt"].is_null());

  HttpReply taken = b.post(claim(shop.centre_1));
  // Even the admin cannot take a held register over; the answer is a conflict with its own code,
  // and the holder keeps it.
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.json_body()["code"], "REGISTER_OCCUPIED");
  EXPECT_NE(taken.json_body()["error"].get<std::string>().find("Касса занята"), std::string::npos);

  // The same device claims again (restore), and a new sign-in of it keeps the register.
  EXPECT_EQ(a.post(claim(shop.centre_1)).status, 200);
  Till a_again = signed_in("device-a", shop.cashier);
  EXPECT_EQ(a_again.get("/api/pos/session").json_body()["session"]["register"]["id"],
            shop.centre_1);
  // The new session of device-a has inherited the register, so the other device is still refused.
  EXPECT_EQ(b.post(claim(shop.centre_1)).status, 409);

  // Moving to another register lets the first one go.
  ASSERT_EQ(a_again.post(claim(shop.centre_2)).status, 200);
  ASSERT_EQ(b.post(claim(shop.centre_1)).status, 200);
  // device-a now holds the second register only, and signing out frees that one for a third
  // device.
  ASSERT_EQ(a_again.post("/api/pos/auth/logout").status, 200);
  Till c = signed_in("device-c", shop.cashier);
  EXPECT_EQ(c.post(claim(shop.centre_2)).status, 200);
}

TEST_F(RegistersTest, AnExpiredHolderLetsAnotherDeviceClaim) {
  TimePoint start = std::chrono::system_clock::now();
  server.set_now(start);
  Till a = signed_in("device-a", shop.cashier);
  ASSERT_EQ(a.post(claim(shop.centre_1)).status, 200);
  // The sign-in took place at start, so its session ran out a minute ago. Nobody signed out: the
  // register has to come free by the clock alone.
  server.set_now(start + store::kSessionLifetime + 1min);
  Till b = signed_in("device-b", shop.admin);
  EXPECT_EQ(ids(b.get(free_of(shop.centre)).json_body()["registers"]),
            (std::vector<std::int64_t>{shop.centre_1, shop.centre_2}));
  EXPECT_EQ(b.post(claim(shop.centre_1)).status, 200);
  // The first device signing in again starts without it.
  Till a_again = signed_in("device-a", shop.cashier);
  EXPECT_TRUE(a_again.get("/api/pos/session").json_body()["session"]["register"].is_null());
}

TEST_F(RegistersTest, ClaimsOutsideThePersonsReachAreRefused) {
  Till cashier = signed_in("a", shop.cashier);
  Till owner = signed_in("b", shop.owner);
  struct Case {
    const Till* till;
    std::string path;
    int status;
  };
  // The cashier has no access to the south branch, hence 403. The disabled register is a conflict
  // for the owner too, since no right makes it claimable. An id that does not exist and the id 0
  // are both answered as not found.
  for (const Case& c :
       {Case{&cashier, claim(shop.south_1), 403}, Case{&cashier, claim(shop.centre_off), 409},
        Case{&owner, claim(shop.centre_off), 409}, Case{&cashier, claim(99999), 404},
        Case{&cashier, "/api/pos/registers/0/claim", 404}}) {
    SCOPED_TRACE(c.path);
    HttpReply reply = c.till->post(c.path);
    EXPECT_EQ(reply.status, c.status) << reply.body;
  }
  // None of the refused claims may leave a register behind in the session.
  EXPECT_TRUE(cashier.get("/api/pos/session").json_body()["session"]["register"].is_null());
}

TEST_F(RegistersTest, DevicesRacingForOneRegisterGetOneSuccess) {
  constexpr int kDevices = 8;
  // All sign-ins are done before the race, so that only the claims run at the same time.
  std::vector<Till> tills;
  for (int i = 0; i < kDevices; ++i)
    tills.push_back(signed_in("racer-" + std::to_string(i), shop.admin));
  // In the second round one till already holds the first register, so a claim that moves a till is
  // raced against claims by tills that hold none.
  for (std::int64_t target : {shop.centre_1, shop.south_1}) {
    SCOPED_TRACE(target);
    std::vector<std::future<HttpReply>> replies;
    for (const Till& t : tills) {
      // t refers to an element of tills, which no longer grows, and the replies are all collected
      // before the next round starts.
      replies.push_back(
          std::async(std::launch::async, [&t, target] { return t.post(claim(target)); }));
    }
    int won = 0;
    int occupied = 0;
    for (auto& reply : replies) {
      HttpReply r = reply.get();
      won += r.status == 200;
      occupied += r.status == 409 && r.json_body()["code"] == "REGISTER_OCCUPIED";
    }
    EXPECT_EQ(won, 1);
    EXPECT_EQ(occupied, kDevices - 1);
    // Asks the database itself, because correct replies alone would not show a second session
    // bound to the register. Revoked sessions do not count as holders.
    auto db = server.reader();
    EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM pos_sessions WHERE register_id = ?1"
                        " AND revoked_at IS NULL")
                  .bind_all(target)
                  .first([](store::Row row) { return row.get<int>("n"); }),
              1);
  }
}

}  // namespace
}  // namespace verbix::backend::test
