// The sync endpoints through a real server: each branch numbers the events its
// tills see without gaps, organisation events reach every branch, a pull pages
// through one branch's numbers, and each client's cursor is kept.
#include <gtest/gtest.h>

#include "routes/routes.h"
#include "support/announce.h"
#include "support/shop_rows.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

std::map<std::string, std::string> bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

// Two branches of one organisation with a till each, a back-office session of
// that organisation outside any branch, and a till of another organisation.
struct Shop {
  // These stay 0 until the prepare callback of shop_server fills them, which happens while the
  // TestServer is built.
  std::int64_t north = 0, south = 0, foreign_branch = 0;
  // Kept for its device id, which tests need to address an event to this till and to check stored
  // cursors.
  Session north_till;
};

// The callback holds a reference to the caller's shop, so the Shop must be declared before the
// server and outlive it.
TestServer::Setup shop_server(Shop& shop) {
  return {.routes =
              [](Router& router) {
                add_sync_routes(router);
                add_announce_route(router);
              },
          .prepare =
              [&shop](store::Db& db) {
                ShopRows rows(db);
                auto org = rows.organisation();
                shop.north = rows.branch(org);
                shop.south = rows.branch(org);
                auto cashier = rows.user(org, "cashier");
                // The first argument of sign_in doubles as the bearer token, so tests pick a till
                // by writing "north", "south", "office" or "stranger".
                shop.north_till = rows.sign_in("north", org, cashier, shop.north);
                rows.sign_in("south", org, cashier, shop.south);
                // With no branch on the session, what it forces goes to the whole organisation.
                rows.sign_in("office", org, rows.user(org, "owner"), std::nullopt);
                auto foreign = rows.organisation();
                shop.foreign_branch = rows.branch(foreign);
                rows.sign_in("stranger", foreign, rows.user(foreign, "cashier"),
                             shop.foreign_branch);
              }};
}

// The client name comes back as sourceClientId in pulled events, which lets a test recognise who
// caused one. A failed ASSERT ends only this helper; the test itself runs on.
void force(TestServer& server, const std::string& token, const std::string& client = "till-1") {
  HttpReply reply = server.request("POST", "/api/sync/force", bearer(token),
                                   json{{"sourceClientId", client}}.dump());
  ASSERT_EQ(reply.status, 200) << reply.body;
}

void announce(TestServer& server, const std::string& token, json body) {
  HttpReply reply = server.request("POST", kAnnouncePath, bearer(token), body.dump());
  ASSERT_EQ(reply.status, 200) << reply.body;
}

// The query is appended as written, so callers supply it already in URL form. A wrong status is
// reported, but the body is still returned.
json pull(TestServer& server, const std::string& token, const std::string& query) {
  HttpReply reply = server.request("GET", "/api/pos/sync/pull?" + query, bearer(token));
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json_body();
}

std::int64_t latest(TestServer& server, const std::string& token) {
  return server.request("GET", "/api/sync/status", bearer(token)).json_body()["latestSeq"];
}

// Keeps the order of the page, so comparing the result catches gaps, repeats and wrong order
// alike.
std::vector<std::int64_t> seqs(const json& page) {
  std::vector<std::int64_t> out;
  for (const json& event : page["events"]) out.push_back(event["seq"]);
  return out;
}

TEST(SyncSequence, EachBranchNumbersItsEventsAndOrganisationEventsReachEveryBranch) {
  Shop shop;
  TestServer server(shop_server(shop));
  EXPECT_EQ(latest(server, "north"), 0);
  force(server, "north");
  force(server, "north");
  force(server, "office", "office-1");  // no branch: the whole organisation
  force(server, "south");
  force(server, "north");

  // North counts its own two, the office's and its last one: 1, 2, 3, 4. South counts the office's
  // as 1 and its own as 2. One organisation event therefore has a different number in each branch,
  // and a cursor means nothing without its branch.
  EXPECT_EQ(latest(server, "north"), 4);
  EXPECT_EQ(latest(server, "south"), 2);
  EXPECT_EQ(latest(server, "stranger"), 0);

  json north = pull(server, "north", "since=0");
  EXPECT_EQ(seqs(north), (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(north["lastSeq"], 4);
  EXPECT_EQ(north["hasMore"], false);
  // Index 2 is number 3, the office's event. Its branchId is null because it belongs to no single
  // branch, whereas a branch's own event carries the id as a string.
  const json& shared = north["events"][2];
  EXPECT_EQ(shared["event"], "sync:force");
  EXPECT_EQ(shared["branchId"], nullptr);
  EXPECT_EQ(shared["sourceClientId"], "office-1");
  EXPECT_EQ(shared["version"], 1);
  EXPECT_EQ(north["events"][0]["branchId"], std::to_string(shop.north));

  json south = pull(server, "south", "since=0");
  EXPECT_EQ(seqs(south), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(south["events"][0]["sourceClientId"], "office-1");
  // The branch named in the query is read, if it is one of the till's organisation.
  EXPECT_EQ(seqs(pull(server, "north", "since=1&branchId=" + std::to_string(shop.south))),
            (std::vector<std::int64_t>{2}));
  // The branch exists, but in another organisation, and the answer is the one for a branch that is
  // not found.
  HttpReply foreign =
      server.request("GET", "/api/pos/sync/pull?since=0&branchId=" + std::to_string(shop.north),
                     bearer("stranger"));
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.json_body()["code"], "BRANCH_NOT_FOUND");
}

TEST(SyncSequence, APullPagesThroughTheBranchAndCanLeaveModulesOut) {
  Shop shop;
  TestServer server(shop_server(shop));
  // Gives the numbers 1 sales, 2 catalog, 3 sales, 4 orders, 5 sales, so leaving out catalog
  // yields 1, 3, 4, 5.
  for (const char* module : {"sales", "catalog", "sales", "orders", "sales"}) {
    announce(server, "north", {{"event", "x:changed"}, {"module", module}});
  }
  struct Case {
    std::string query;
    std::vector<std::int64_t> seqs;
    std::int64_t last_seq;
    bool has_more;
  };
  // The limit counts events before modules are filtered. With limit=2 and only orders wanted,
  // numbers 1 and 2 are looked at and both dropped: the page is empty, yet lastSeq is 2 and
  // hasMore is true. A client must go by hasMore, not by an empty page, to know it has reached the
  // end.
  for (const Case& c : {
           Case{"since=0&limit=2", {1, 2}, 2, true},
           Case{"since=2&limit=2", {3, 4}, 4, true},
           Case{"since=4&limit=2", {5}, 5, false},
           Case{"since=5", {}, 5, false},
           Case{"since=9", {}, 9, false},  // a cursor past the latest: nothing, the till resets
           Case{"since=0&modules=sales,orders", {1, 3, 4, 5}, 5, false},
           // Left-out events still move the cursor, so the next page starts after them.
           Case{"since=0&limit=2&modules=orders", {}, 2, true},
       }) {
    SCOPED_TRACE(c.query);
    json page = pull(server, "north", c.query);
    EXPECT_EQ(seqs(page), c.seqs);
    EXPECT_EQ(page["lastSeq"], c.last_seq);
    EXPECT_EQ(page["hasMore"], c.has_more);
    // Stays at 5 whatever the cursor, limit or filter. For since=9 it lies below the returned
    // lastSeq of 9, which is how a cursor from the future shows.
    EXPECT_EQ(page["latestSeq"], 5);
  }
  // A negative or non-numeric cursor, a zero limit and a non-numeric branch are refused rather
  // than replaced by defaults.
  for (const char* query : {"since=-1", "since=abc", "limit=0", "branchId=x"}) {
    SCOPED_TRACE(query);
    HttpReply reply =
        server.request("GET", std::string("/api/pos/sync/pull?") + query, bearer("north"));
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json_body()["code"], "VALIDATION_ERROR");
  }
}

TEST(SyncSequence, EventsForOneDeviceStayOutOfTheBranchNumbers) {
  Shop shop;
  TestServer server(shop_server(shop));
  announce(server, "north", {{"event", "a:changed"}, {"module", "sales"}});
  // Sits between two branch events on purpose: if it took a number, the pull would show 1 and 3
  // instead of 1 and 2.
  announce(server, "north",
           {{"event", "print-job:available"},
            {"module", "general"},
            {"deviceId", shop.north_till.device_id}});
  announce(server, "north", {{"event", "b:changed"}, {"module", "sales"}});
  json page = pull(server, "north", "since=0");
  EXPECT_EQ(seqs(page), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(page["events"][1]["event"], "b:changed");
  // The device's event was still published; it only has no place in the branch's numbering.
  EXPECT_EQ(server.published().size(), 3u);
}

TEST(SyncCursor, EachClientsLastReportIsKept) {
  Shop shop;
  TestServer server(shop_server(shop));
  auto report = [&](json body) {
    return server.request("POST", "/api/sync/cursor", bearer("north"), body.dump());
  };
  EXPECT_EQ(
      report({{"clientId", "c-1"}, {"clientType", "pos"}, {"branchId", shop.north}, {"lastSeq", 4}})
          .status,
      200);
  // Same client as before, now with the branch id as a string and no clientType: both forms of the
  // id must lead to the same row.
  EXPECT_EQ(report({{"clientId", "c-1"}, {"branchId", std::to_string(shop.north)}, {"lastSeq", 9}})
                .status,
            200);
  // Names no branch, so the row is expected under the branch of the session, north.
  EXPECT_EQ(report({{"clientId", "c-2"}, {"lastSeq", 1}}).status, 200);

  auto db = server.reader();
  auto rows = db->query(
      "SELECT client_id, branch_id, device_id, last_seq FROM sync_cursors ORDER BY client_id");
  std::vector<json> kept;
  while (rows.next()) {
    auto row = rows.row();
    kept.push_back({row.get<std::string>("client_id"), row.get<std::int64_t>("branch_id"),
                    row.get<std::int64_t>("device_id"), row.get<std::int64_t>("last_seq")});
  }
  const auto device = shop.north_till.device_id;
  // Client c-1 has one row, moved from 4 to 9, not one per report. No report sends a device id, so
  // the one stored comes from the session.
  EXPECT_EQ(kept,
            (std::vector<json>{{"c-1", shop.north, device, 9}, {"c-2", shop.north, device, 1}}));

  // A refused report names the offending field, here the missing clientId and then a negative
  // lastSeq. A branch of another organisation gets 404, as it does in a pull.
  EXPECT_EQ(report({{"lastSeq", 1}}).json_body()["field"], "clientId");
  EXPECT_EQ(report({{"clientId", "c-1"}, {"lastSeq", -2}}).json_body()["field"], "lastSeq");
  EXPECT_EQ(report({{"clientId", "c-1"}, {"branchId", shop.foreign_branch}, {"lastSeq", 1}}).status,
            404);
}

}  // namespace
}  // namespace verbix::backend::test
