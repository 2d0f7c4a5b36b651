// Receipts one till asks another to print, through a real server: pre-checks
// and reprints queued once per key for an online target, the receipt a sale
// queues in its own transaction, and the jobs' visibility.
#include <gtest/gtest.h>

#include "common/try.h"
#include "routes/routes.h"
#include "routes/sale_print.h"
#include "rules/print_queue.h"
#include "support/printing_tills.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// Reads the table directly, past the API. The SQL must name its result column n.
std::int64_t count(store::Db& db, const char* sql) {
  return db.query(sql).first([](store::Row row) { return row.get<std::int64_t>("n"); }).value();
}

std::vector<StoredEvent> announcements(const TestServer& server) {
  std::vector<StoredEvent> out;
  for (const auto& event : server.published()) {
    if (event.name == "print-job:available") out.push_back(event);
  }
  return out;
}

// A helper returning void can use ASSERT, but a failure here ends only the helper, and the test
// goes on. `width` is the paper width that later shows up in the payload of jobs for this till.
void heartbeat(TestServer& server, const std::string& token, int width = 80) {
  ASSERT_EQ(as_till(server, token, "POST", "/api/pos/print-agent/heartbeat", heartbeat_body(width))
                .status,
            200);
}

TEST(Precheck, IsQueuedOnceForItsKeyAndAnnouncedToTheTargetOnly) {
  Shop shop;
  TestServer server(printing_server(shop));
  heartbeat(server, "desk", 80);
  json body = precheck_body("precheck:7f1c", shop.desk.device_id);
  HttpReply first = as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck", body);
  HttpReply again = as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck", body);
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(first.json_body()["replayed"], false);
  EXPECT_EQ(again.json_body()["replayed"], true);
  // A till that lost the first answer gets the same whole job; `replayed` tells the two answers
  // apart.
  EXPECT_EQ(again.json_body()["job"], first.json_body()["job"]);

  json job = first.json_body()["job"];
  EXPECT_EQ(job["status"], "QUEUED");
  EXPECT_EQ(job["targetDeviceId"], std::to_string(shop.desk.device_id));
  EXPECT_EQ(job["targetRegisterId"], std::to_string(*shop.desk.register_id));
  EXPECT_EQ(job["branchId"], std::to_string(*shop.desk.branch_id));
  EXPECT_EQ(job["sourceDeviceId"], std::to_string(shop.browser.device_id));
  EXPECT_TRUE(job["saleId"].is_null());
  EXPECT_EQ(job["attemptCount"], 0);
  EXPECT_EQ(job["maxAttempts"], 5);
  json sale = body["sale"];
  sale["payments"] = json::array();  // the agent prints only a sale with a payments list
  // The payload is compared as a whole, so a field added to it fails here too. The 80 is the width
  // the desk reported in its heartbeat.
  EXPECT_EQ(job["payload"], (json{{"mode", "precheck"},
                                  {"cashierName", "Кассир"},
                                  {"targetPrintProfile", {{"paperWidthMm", 80}}},
                                  {"sale", sale}}));

  auto events = announcements(server);
  // Two requests, one event: the replay is not announced, or the agent would be called again for a
  // job it was already told of.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].device_id, shop.desk.device_id);
  EXPECT_EQ(events[0].payload["jobId"], job["id"]);

  HttpReply other = as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck",
                            precheck_body("precheck:8a2d", shop.desk.device_id));
  EXPECT_NE(other.json_body()["job"]["id"], job["id"]);
  EXPECT_EQ(count(*server.reader(), "SELECT COUNT(*) AS n FROM print_jobs"), 2);
}

TEST(Precheck, IsRefusedForATargetThatCannotPrintAndLeavesTheKeyFree) {
  Shop shop;
  TestServer server(printing_server(shop));
  TimePoint start = std::chrono::system_clock::now();
  server.set_now(start);
  heartbeat(server, "desk-b");
  heartbeat(server, "stranger");
  // desk-b and the stranger were last heard from 91 s ago, while the desk reports after the jump
  // and is the one online target. The stranger's till is just as silent as desk-b, yet its case
  // expects 404 and not 409, so another shop learns nothing of its presence.
  server.set_now(start + 91s);
  heartbeat(server, "desk");

  struct Case {
    const char* what;
    json body;
    int status;
    const char* code;
    const char* field;
  };
  // All the cases use the same key, so the accepted request at the end shows that no refusal used
  // it up.
  auto to = [](std::int64_t device) { return precheck_body("precheck:k", device); };
  // Each body below starts as an acceptable request to the online desk and has one thing broken,
  // which is then the only ground for refusal.
  json no_sale = to(shop.desk.device_id);
  no_sale.erase("sale");
  json no_items = to(shop.desk.device_id);
  no_items["sale"].erase("items");
  json items_text = to(shop.desk.device_id);
  items_text["sale"]["items"] = "розы";
  json no_target = to(shop.desk.device_id);
  no_target.erase("targetDeviceId");
  for (const Case& c : {
           Case{"no such device", to(999999), 404, "PRINT_TARGET_UNKNOWN", nullptr},
           Case{"a device without an agent", to(shop.browser.device_id), 404,
                "PRINT_TARGET_UNKNOWN", nullptr},
           Case{"another organisation's till", to(shop.stranger.device_id), 404,
                "PRINT_TARGET_UNKNOWN", nullptr},
           Case{"silent for 91 s", to(shop.desk_b.device_id), 409, "PRINT_TARGET_OFFLINE", nullptr},
           Case{"no sale", no_sale, 400, "VALIDATION_ERROR", "sale"},
           Case{"no lines", no_items, 400, "VALIDATION_ERROR", "sale.items"},
           Case{"lines as text", items_text, 400, "VALIDATION_ERROR", "sale.items"},
           Case{"no target", no_target, 400, "VALIDATION_ERROR", "targetDeviceId"},
       }) {
    SCOPED_TRACE(c.what);
    HttpReply reply = as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck", c.body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.json_body()["code"], c.code);
    EXPECT_FALSE(reply.json_body()["error"].get<std::string>().empty());
    if (c.field) {
      EXPECT_EQ(reply.json_body()["field"], c.field);
    }
  }
  EXPECT_EQ(count(*server.reader(), "SELECT COUNT(*) AS n FROM print_jobs"), 0);
  EXPECT_TRUE(announcements(server).empty());

  HttpReply queued =
      as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck", to(shop.desk.device_id));
  EXPECT_EQ(queued.status, 200);
  // Eight refusals came under this key before; had one been kept as the key's answer, it would be
  // replayed here instead of a job being queued.
  EXPECT_EQ(queued.json_body()["replayed"], false);
}

// Sales of the test's own, read back for reprints as the sales family would.
void create_test_sales(store::Db& db) {
  // The record column holds the sale as JSON text. Inserts may leave out the id: the database
  // assigns it, and last_insert_id() reads it back.
  db.exec(db.dialect().schema(
      "CREATE TABLE test_sales (id INTEGER PRIMARY KEY, organisation_id INTEGER NOT NULL,"
      " record TEXT NOT NULL)"));
}

// The lookup handed to the print job routes. The organisation is part of the query, so a sale of
// another shop gives the same empty result as one that does not exist, and the route answers 404
// for both.
std::optional<json> find_test_sale(store::Db& db, std::int64_t organisation_id,
                                   std::int64_t sale_id) {
  return db.query("SELECT record FROM test_sales WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(sale_id, organisation_id)
      .first([](store::Row row) { return row.get<json>("record"); });
}

json reprint_body(const std::string& key, json sale_id, std::int64_t target) {
  return {{"clientReprintId", key}, {"saleId", sale_id}, {"targetDeviceId", target}};
}

TEST(Reprint, PrintsTheStoredSaleAndPointsBackAtItsLastJob) {
  Shop shop;
  json stored = {{"id", 41},
                 {"number", "1041"},
                 {"cashierId", nullptr},
                 {"items", json::array({{{"name", "Тюльпан"}, {"qty", 5}, {"price", 12000}}})},
                 {"payments", json::array({{{"method", "card"}, {"amount", 60000}}})}};
  // The empty function is replaced just below: the job routes are registered here with
  // find_test_sale, so that reprints read the test's own table.
  TestServer::Setup setup = printing_server(shop, [](Router&) {});
  setup.routes = [](Router& router) {
    add_print_agent_routes(router);
    add_print_job_routes(router, find_test_sale);
  };
  // The original step is copied out first, because the new one calls it; calling setup.prepare
  // from inside itself would recurse without end.
  auto prepare = setup.prepare;
  // Captures by reference, so prepare, stored and shop must still exist when the server runs this;
  // all three are locals of the test. cashierId is filled in here, before the insert, and the same
  // `stored` is later compared with the payload.
  setup.prepare = [&](store::Db& db) {
    prepare(db);
    create_test_sales(db);
    stored["cashierId"] = shop.desk.user_id.value();
    db.query("INSERT INTO test_sales (id, organisation_id, record) VALUES (41, ?1, ?2)")
        .bind_all(shop.browser.organisation_id, stored)
        .run();
  };
  TestServer server(setup);
  heartbeat(server, "desk", 58);

  HttpReply first = as_till(server, "browser", "POST", "/api/pos/print-jobs/reprint",
                            reprint_body("reprint:41:a", "41", shop.desk.device_id));
  ASSERT_EQ(first.status, 200) << first.body;
  json job = first.json_body()["job"];
  EXPECT_EQ(job["saleId"], 41);
  EXPECT_TRUE(job["reprintOfJobId"].is_null());
  EXPECT_EQ(job["payload"]["sale"], stored);
  EXPECT_EQ(job["payload"]["mode"], "reprint");
  EXPECT_EQ(job["payload"]["targetPrintProfile"]["paperWidthMm"], 58);

  // The same key with the sale id as a number, where the first request had the string "41": both
  // forms count as the same request.
  HttpReply replay = as_till(server, "browser", "POST", "/api/pos/print-jobs/reprint",
                             reprint_body("reprint:41:a", 41, shop.desk.device_id));
  EXPECT_EQ(replay.json_body()["replayed"], true);
  EXPECT_EQ(replay.json_body()["job"]["id"], job["id"]);

  HttpReply second = as_till(server, "browser", "POST", "/api/pos/print-jobs/reprint",
                             reprint_body("reprint:41:b", 41, shop.desk.device_id));
  // The first job has no earlier job of sale 41 to point at and holds null; the second, under a
  // new key, points at the first.
  EXPECT_EQ(second.json_body()["job"]["reprintOfJobId"], job["id"]);
  EXPECT_EQ(announcements(server).size(), 2u);

  // 42 is a valid id with no sale behind it and gets 404; the text cannot be read as an id and
  // gets 400.
  for (const json& sale_id : {json(42), json("local-sale-1")}) {
    SCOPED_TRACE(sale_id.dump());
    HttpReply missing = as_till(server, "browser", "POST", "/api/pos/print-jobs/reprint",
                                reprint_body("reprint:x", sale_id, shop.desk.device_id));
    EXPECT_EQ(missing.status, sale_id.is_number() ? 404 : 400);
  }
  // Another organisation's till cannot reprint this shop's sale.
  heartbeat(server, "stranger");
  // The stranger aims at its own till, online since the heartbeat above, so the sale is the one
  // thing left to refuse.
  HttpReply foreign = as_till(server, "stranger", "POST", "/api/pos/print-jobs/reprint",
                              reprint_body("reprint:41:c", 41, shop.stranger.device_id));
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.json_body()["code"], "SALE_NOT_FOUND");
}

// A sale of the test's own that asks for a remote print the way POST /sales does.
Outcome test_sale(Call& call) {
  VERBIX_TRY(auto target, call.body.id("targetDeviceId"));
  VERBIX_TRY(bool refuse_after, call.body.value_or<bool>("refuseAfter", false));
  json sale = {{"items", json::array({{{"name", "Пион"}, {"qty", 1}, {"price", 30000}}})},
               {"payments", json::array({{{"method", "cash"}, {"amount", 30000}}})},
               {"total", 30000}};
  call.db()
      .query("INSERT INTO test_sales (organisation_id, record) VALUES (?1, ?2)")
      .bind_all(call.till().organisation_id, sale)
      .run();
  // Read before queue_sale_print, whose insert into print_jobs would change the last id.
  std::int64_t id = call.db().last_insert_id();
  sale["id"] = id;
  json answer = {{"sale", sale}};
  // Adds either printJob or printJobError to the answer. A target that cannot print is thus no
  // error of the handler, and the sale is kept.
  answer.update(queue_sale_print(call, {.sale = sale, .sale_id = id, .target_device_id = target}));
  // Fails on purpose after both the sale and its job are written, so the test can see that both
  // are undone.
  if (refuse_after) {
    return std::unexpected(ApiError::conflict("STOCK_SHORT", "Недостаточно товара"));
  }
  return Reply(std::move(answer));
}

TEST(SalePrint, QueuesInTheSalesTransactionOrAnswersWhyItCannot) {
  Shop shop;
  TestServer::Setup setup = printing_server(shop, [](Router& router) {
    router.post("/api/test/sales", test_sale, {.key = "clientSaleId"});
  });
  auto prepare = setup.prepare;
  setup.prepare = [prepare](store::Db& db) {
    prepare(db);
    create_test_sales(db);
  };
  TestServer server(setup);
  TimePoint start = std::chrono::system_clock::now();
  server.set_now(start);
  heartbeat(server, "desk");
  auto sell = [&](const std::string& key, std::int64_t target, bool refuse_after = false) {
    return as_till(
        server, "browser", "POST", "/api/test/sales",
        {{"clientSaleId", key}, {"targetDeviceId", target}, {"refuseAfter", refuse_after}});
  };

  json queued = sell("sale-1", shop.desk.device_id).json_body();
  ASSERT_TRUE(queued.contains("printJob")) << queued.dump();
  EXPECT_FALSE(queued.contains("printJobError"));
  EXPECT_EQ(queued["printJob"]["saleId"], queued["sale"]["id"]);
  EXPECT_EQ(queued["printJob"]["payload"]["mode"], "sale");
  EXPECT_EQ(queued["printJob"]["payload"]["sale"], queued["sale"]);
  EXPECT_EQ(queued["printJob"]["payload"]["cashierName"], "Кассир");
  ASSERT_EQ(announcements(server).size(), 1u);
  EXPECT_EQ(announcements(server)[0].device_id, shop.desk.device_id);

  // A sale that fails after queueing takes its job with it.
  EXPECT_EQ(sell("sale-2", shop.desk.device_id, true).status, 409);
  // Still the one job of sale-1. The event count below matters as much: an event sent before the
  // rollback would announce a job that is gone.
  EXPECT_EQ(count(*server.reader(), "SELECT COUNT(*) AS n FROM print_jobs"), 1);
  EXPECT_EQ(announcements(server).size(), 1u);

  // The sale goes through; the till learns why nothing was queued.
  server.set_now(start + 2min);
  for (auto [key, target, code] :
       {std::tuple{"sale-3", shop.desk.device_id, "PRINT_TARGET_OFFLINE"},
        std::tuple{"sale-4", shop.stranger.device_id, "PRINT_TARGET_UNKNOWN"}}) {
    SCOPED_TRACE(code);
    HttpReply reply = sell(key, target);
    ASSERT_EQ(reply.status, 200) << reply.body;
    json answer = reply.json_body();
    EXPECT_FALSE(answer.contains("printJob"));
    EXPECT_EQ(answer["printJobError"]["code"], code);
    EXPECT_FALSE(answer["printJobError"]["message"].get<std::string>().empty());
  }
  // sale-1, sale-3 and sale-4; sale-2 was rolled back.
  EXPECT_EQ(count(*server.reader(), "SELECT COUNT(*) AS n FROM test_sales"), 3);
  EXPECT_EQ(announcements(server).size(), 1u);
}

TEST(PrintJobs, AreListedNewestFirstForTheTillsTheyConcern) {
  Shop shop;
  TestServer server(printing_server(shop));
  heartbeat(server, "desk");
  heartbeat(server, "stranger");
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck",
                          precheck_body("precheck:" + std::to_string(i), shop.desk.device_id))
                      .json_body()["job"]["id"]);
  }
  // The desk sees these jobs as their target and the browser as their source.
  json all = as_till(server, "desk", "GET", "/api/pos/print-jobs").json_body()["jobs"];
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]["id"], ids[2]);
  EXPECT_EQ(all[2]["id"], ids[0]);
  json two = as_till(server, "browser", "GET", "/api/pos/print-jobs?limit=2").json_body()["jobs"];
  EXPECT_EQ(two.size(), 2u);
  EXPECT_TRUE(
      as_till(server, "stranger", "GET", "/api/pos/print-jobs").json_body()["jobs"].empty());

  EXPECT_EQ(
      as_till(server, "browser", "GET", "/api/pos/print-jobs/" + ids[1]).json_body()["job"]["id"],
      ids[1]);
  // The code is the one for a missing job, so a stranger cannot tell that the id exists.
  HttpReply foreign = as_till(server, "stranger", "GET", "/api/pos/print-jobs/" + ids[1]);
  EXPECT_EQ(foreign.status, 404);
  EXPECT_EQ(foreign.json_body()["code"], "PRINT_JOB_NOT_FOUND");
  // A limit that is not a number is refused, not replaced with a default.
  EXPECT_EQ(as_till(server, "browser", "GET", "/api/pos/print-jobs?limit=many").status, 400);
}

}  // namespace
}  // namespace verbix::backend::test
