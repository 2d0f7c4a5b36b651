// Control events a till reports (a cleared receipt, a deleted line): one row
// per report key and organisation, placed by the session, not by the details.
#include <gtest/gtest.h>

#include "routes/routes.h"
#include "support/printing_tills.h"

namespace verbix::backend::test {
namespace {

constexpr const char* kPath = "/api/telegram-reports/events";

// Builds a valid report whose details claim branch and register "999", so a test can tell whether
// the stored row follows the session or the till's own claim. The key sits inside the details, one
// of the two places where it is accepted.
json cleared(const std::string& key) {
  return {{"eventType", "receipt_cleared"},
          {"details",
           {{"receiptNumber", "Текущий чек"},
            {"amount", 125000},
            {"currency", "UZS"},
            {"branchId", "999"},
            {"registerId", "999"},
            {"note", "Чек очищен до продажи · удалено позиций: 3"},
            {"idempotencyKey", key}}}};
}

// What the database holds for one organisation: the number of its events, and the branch and raw
// details text of one of them.
struct Stored {
  std::int64_t rows = 0;
  std::optional<std::int64_t> branch_id;
  std::string details;
};

// The second query has no ordering, so branch_id and details mean something only when rows is 1.
// With no rows they keep their defaults, an empty optional and an empty string.
Stored stored(TestServer& server, std::int64_t organisation) {
  auto db = server.reader();
  Stored out;
  out.rows = db->query("SELECT count(*) AS n FROM control_events WHERE organisation_id = ?1")
                 .bind_all(organisation)
                 .first([](store::Row row) { return row.get<std::int64_t>("n"); })
                 .value_or(0);
  // Here first() is used for its callback, which fills out; the returned 0 is discarded.
  db->query("SELECT branch_id, details FROM control_events WHERE organisation_id = ?1")
      .bind_all(organisation)
      .first([&out](store::Row row) {
        out.branch_id = row.get<std::optional<std::int64_t>>("branch_id");
        out.details = row.get<std::string>("details");
        return 0;
      });
  return out;
}

TEST(ControlEvents, AReportIsKeptOncePerKeyAndPlacedByTheSession) {
  Shop shop;
  TestServer server(printing_server(shop, add_control_event_routes));
  // The key has Cyrillic letters, a space and colons, so the test also covers keys that are not
  // plain ASCII.
  const std::string key = "receipt:Текущий чек:cleared:1766041200000";

  HttpReply first = as_till(server, "browser", "POST", kPath, cleared(key));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json_body()["replayed"], false);
  // A retry after a lost answer, with the key beside the details this time.
  json again = cleared(key);
  // Only the place of the key changes. If the server looked in one place alone, one of the two
  // posts would be refused for lacking a key, as in the test below.
  again["details"].erase("idempotencyKey");
  again["idempotencyKey"] = key;
  HttpReply second = as_till(server, "browser", "POST", kPath, again);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json_body()["replayed"], true);
  // The replay answers with the event stored the first time, so the till gets the same id
  // whichever answer reaches it.
  EXPECT_EQ(second.json_body()["event"]["id"], first.json_body()["event"]["id"]);

  Stored mine = stored(server, shop.browser.organisation_id);
  EXPECT_EQ(mine.rows, 1);
  // The session's branch was stored, not the "999" claimed in the details.
  EXPECT_EQ(mine.branch_id, shop.browser.branch_id);
  EXPECT_NE(mine.details.find("удалено позиций: 3"), std::string::npos);

  // Another organisation's till may use the same key for its own report.
  ASSERT_EQ(as_till(server, "stranger", "POST", kPath, cleared(key)).status, 200);
  // The same key gives the other organisation a row of its own and leaves the first one's count at
  // 1, so keys are unique per organisation only.
  EXPECT_EQ(stored(server, shop.stranger.organisation_id).rows, 1);
  EXPECT_EQ(stored(server, shop.browser.organisation_id).rows, 1);
}

TEST(ControlEvents, AMalformedReportIsRefusedAndNothingKept) {
  Shop shop;
  TestServer server(printing_server(shop, add_control_event_routes));
  // Each body starts as a valid report and is spoiled in one respect, so each 400 has a single
  // cause. The keys differ too, so none of them can pass as a repeat of another.
  json unknown = cleared("k1");
  unknown["eventType"] = "drawer_opened";
  json no_details = cleared("k2");
  no_details.erase("details");
  json no_key = cleared("k3");
  no_key["details"].erase("idempotencyKey");
  json long_key = cleared(std::string(201, 'k'));
  for (const json& body : {unknown, no_details, no_key, long_key}) {
    HttpReply reply = as_till(server, "browser", "POST", kPath, body);
    EXPECT_EQ(reply.status, 400) << body.dump() << " -> " << reply.body;
  }
  // Checked once after the loop: a row left by any of the four bodies would show here.
  EXPECT_EQ(stored(server, shop.browser.organisation_id).rows, 0);
}

}  // namespace
}  // namespace verbix::backend::test
