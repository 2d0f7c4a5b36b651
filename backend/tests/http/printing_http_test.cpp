// A receipt sent from a browser till to a desktop till, through the real
// binary and a database file: the printing routes are served and the queue
// carries the job from the asking till to the printing one.
#include <gtest/gtest.h>

#include "store/migrations.h"
#include "support/backend_process.h"
#include "support/printing_tills.h"
#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend::test {
namespace {

// Both tills talk to one backend and differ only in their bearer token, so each step below shows
// which side is allowed to take it and what the other side then sees.
TEST(PrintingHttp, APrecheckFromABrowserTillIsPrintedByTheDesktopTill) {
  verbix::test::TempDir dir;
  Session desk;
  {
    // The store is filled in its own scope so that this writer is closed before the backend
    // process opens the same store.
    store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kWriter);
    ASSERT_TRUE(store::migrate(db, store::shop_migrations()).has_value());
    Session browser =
        insert_session(db, "browser", std::chrono::system_clock::now() + std::chrono::hours(1));
    desk = add_till(db, browser, "desk", "Касса у окна");
  }
  BackendProcess backend(dir / "shop.sqlite");
  // Sends one request as the till with that token and returns the parsed answer. A status other
  // than 200 is reported with the body but does not stop the test; a GET goes without a body,
  // other methods send at least `{}`.
  auto as = [&](const std::string& token, const std::string& method, const std::string& target,
                const json& body = json::object()) {
    HttpReply reply = backend.request(method, target, {{"Authorization", "Bearer " + token}},
                                      method == "GET" ? std::string() : body.dump());
    EXPECT_EQ(reply.status, 200) << method << " " << target << ": " << reply.body;
    return json::parse(reply.body);
  };

  // The heartbeat has to come before the target list is read, because the desk till is expected to
  // be online there.
  as("desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body(80));
  json targets = as("browser", "GET", "/api/pos/print-targets")["targets"];
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0]["online"], true);
  // The list gives the device id as text, so it is turned into a number before it is compared and
  // put into the job.
  const std::int64_t target = std::stoll(targets[0]["deviceId"].get<std::string>());
  EXPECT_EQ(target, desk.device_id);

  json job = as("browser", "POST", "/api/pos/print-jobs/precheck",
                precheck_body("precheck:1", target))["job"];
  EXPECT_EQ(job["status"], "QUEUED");
  const std::string id = job["id"];

  // The first claim hands out the only queued job and the second finds nothing, so one receipt is
  // not given out twice.
  EXPECT_EQ(as("desk", "POST", "/api/pos/print-agent/claim")["job"]["id"], id);
  EXPECT_TRUE(as("desk", "POST", "/api/pos/print-agent/claim")["job"].is_null());
  as("desk", "POST", "/api/pos/print-agent/jobs/" + id + "/started");
  as("desk", "POST", "/api/pos/print-agent/jobs/" + id + "/complete");
  // The browser till follows the job by the id it got when asking. The count is 1: the claim that
  // came back empty did not add an attempt.
  json done = as("browser", "GET", "/api/pos/print-jobs/" + id)["job"];
  EXPECT_EQ(done["status"], "COMPLETED");
  EXPECT_EQ(done["attemptCount"], 1);
  EXPECT_EQ(as("browser", "GET", "/api/receipt-settings")["settings"]["paperWidthMm"], 58);
}

}  // namespace
}  // namespace verbix::backend::test
