// The print agent's side of the queue through a real server: claims that hand
// each job to one agent once, the reports that move a job, the retry policy
// and the expiry of jobs nobody finishes.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "support/printing_tills.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// Queues one pre-check from the "browser" till for device `target` and returns the job's id. The
// key must be new within a test to get a new job, since a repeated key answers with the earlier
// one. The status is checked with EXPECT because gtest's ASSERT macros need a function returning
// void.
std::string queue_precheck(TestServer& server, const std::string& key, std::int64_t target) {
  HttpReply reply = as_till(server, "browser", "POST", "/api/pos/print-jobs/precheck",
                            precheck_body(key, target));
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json_body()["job"]["id"];
}

// An empty queue is also a 200, with a null job, so callers test the result with is_null(). Each
// successful call changes the queue: the job becomes CLAIMED and its attemptCount goes up by one.
json claim(TestServer& server, const std::string& token) {
  HttpReply reply = as_till(server, token, "POST", "/api/pos/print-agent/claim");
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json_body()["job"];
}

// `what` is the last path segment: started, complete or fail. The whole reply goes back unchecked
// because refusals are expected results in some tests.
HttpReply report(TestServer& server, const std::string& token, const std::string& id,
                 const std::string& what, const json& body = json::object()) {
  return as_till(server, token, "POST", "/api/pos/print-agent/jobs/" + id + "/" + what, body);
}

json printer_missing() {
  return {{"errorCode", "PRINTER_NOT_FOUND"},
          {"error", "Configured printer is unavailable: XP-80"},
          {"retryable", true},
          {"uncertain", false}};
}

int announcements_to(const TestServer& server, std::int64_t device) {
  int n = 0;
  for (const auto& event : server.published()) {
    n += event.name == "print-job:available" && event.device_id == device ? 1 : 0;
  }
  return n;
}

TEST(PrintAgentClaim, EachJobGoesToExactlyOneOfTwoConcurrentAgentsOnce) {
  Shop shop;
  TestServer server(printing_server(shop));
  for (const char* desk : {"desk", "desk-b"}) {
    ASSERT_EQ(
        as_till(server, desk, "POST", "/api/pos/print-agent/heartbeat", heartbeat_body()).status,
        200);
  }
  std::set<std::string> queued;
  for (int i = 0; i < 24; ++i) {
    queued.insert(queue_precheck(server, "precheck:" + std::to_string(i), shop.desk.device_id));
  }
  std::vector<std::string> for_b;
  for (int i = 0; i < 3; ++i) {
    for_b.push_back(
        queue_precheck(server, "precheck:b" + std::to_string(i), shop.desk_b.device_id));
  }

  // Both agents of the desk's device drain at once, as two windows of one till would.
  auto drain = [&](const std::string& token) {
    std::vector<json> claimed;
    for (json job = claim(server, token); !job.is_null(); job = claim(server, token)) {
      claimed.push_back(job);
    }
    return claimed;
  };
  // std::launch::async forces a thread for each drain. The default policy may defer a drain until
  // get(), and then the two would run one after the other without competing for a job.
  auto first = std::async(std::launch::async, drain, "desk");
  auto second = std::async(std::launch::async, drain, "desk-again");
  std::vector<json> all = first.get();
  for (json& job : second.get()) all.push_back(std::move(job));

  // A multiset keeps duplicates: if one of the 24 jobs went to both agents, it would hold 25 ids
  // and the size check would fail, while the set comparison alone would merge the pair and pass.
  std::multiset<std::string> ids;
  for (const json& job : all) {
    ids.insert(job["id"].get<std::string>());
    EXPECT_EQ(job["status"], "CLAIMED");
    EXPECT_EQ(job["attemptCount"], 1);
    EXPECT_EQ(job["targetDeviceId"], std::to_string(shop.desk.device_id));
  }
  EXPECT_EQ(ids.size(), queued.size()) << "a job was claimed twice or not at all";
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), queued);
  EXPECT_TRUE(claim(server, "desk").is_null());

  // The other till's jobs stayed in its own queue, handed out oldest first.
  for (const std::string& id : for_b) EXPECT_EQ(claim(server, "desk-b")["id"], id);
  EXPECT_TRUE(claim(server, "desk-b").is_null());
  // A till of another organisation never sees them.
  EXPECT_TRUE(claim(server, "stranger").is_null());
}

TEST(PrintAgentReports, MoveAJobOnlyFromTheStatesTheyFollow) {
  Shop shop;
  TestServer server(printing_server(shop));
  as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());
  std::string id = queue_precheck(server, "precheck:1", shop.desk.device_id);

  // The rows run in order against one job, so each depends on the state left by the rows before
  // it. A path_id of "claim" marks a row that claims instead of reporting; its `what` and `status`
  // are not compared, as claim() checks for 200 itself.
  struct Step {
    const char* token;
    std::string path_id;
    const char* what;
    int status;
    const char* code_or_state;  // the refusal's code, or the job's status after it
  };
  const std::string stranger_id = "999999";
  // Repeating the report that led to the current state answers 200, while one that would take a
  // finished job elsewhere is refused with 409. A till of the same shop gets 403 for another
  // device's job, but another organisation gets the same 404 as for an id that does not exist.
  for (const Step& step : {
           Step{"desk", id, "started", 409, "PRINT_JOB_STATE"},  // not claimed yet
           Step{"desk", id, "complete", 409, "PRINT_JOB_STATE"},
           Step{"desk", "claim", "", 200, "CLAIMED"},
           Step{"desk-b", id, "started", 403, "PRINT_JOB_OTHER_DEVICE"},
           Step{"stranger", id, "started", 404, "PRINT_JOB_NOT_FOUND"},
           Step{"desk", stranger_id, "started", 404, "PRINT_JOB_NOT_FOUND"},
           Step{"desk", "abc", "started", 404, "PRINT_JOB_NOT_FOUND"},
           Step{"desk", id, "started", 200, "STARTED"},
           Step{"desk", id, "started", 200, "STARTED"},  // a repeat changes nothing
           Step{"desk", id, "complete", 200, "COMPLETED"},
           Step{"desk", id, "complete", 200, "COMPLETED"},
           Step{"desk", id, "started", 409, "PRINT_JOB_STATE"},
           Step{"desk", id, "fail", 409, "PRINT_JOB_STATE"},
       }) {
    SCOPED_TRACE(std::string(step.token) + " " + step.path_id + " " + step.what);
    if (step.path_id == "claim") {
      EXPECT_EQ(claim(server, step.token)["status"], step.code_or_state);
      continue;
    }
    // The failure details go with each report, so the fail row is a complete request and its 409
    // comes from the job's state alone.
    HttpReply reply = report(server, step.token, step.path_id, step.what, printer_missing());
    ASSERT_EQ(reply.status, step.status) << reply.body;
    json body = reply.json_body();
    if (step.status == 200) {
      EXPECT_EQ(body["job"]["status"], step.code_or_state);
    } else {
      EXPECT_EQ(body["code"], step.code_or_state);
      EXPECT_FALSE(body["error"].get<std::string>().empty());
    }
  }
  json job = as_till(server, "browser", "GET", "/api/pos/print-jobs/" + id).json_body()["job"];
  EXPECT_EQ(job["status"], "COMPLETED");
  EXPECT_EQ(job["attemptCount"], 1);
  EXPECT_FALSE(job["startedAt"].is_null());
  EXPECT_FALSE(job["finishedAt"].is_null());
}

TEST(PrintAgentFailures, RetryWhileAttemptsLastAndNeverRepeatAnUncertainPrint) {
  Shop shop;
  TestServer server(printing_server(shop));
  as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());

  // A printer that is not installed: queued again after each of the first four
  // attempts, announced each time, failed for good at the fifth.
  std::string id = queue_precheck(server, "precheck:missing-printer", shop.desk.device_id);
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    json claimed = claim(server, "desk");
    ASSERT_EQ(claimed["id"], id);
    EXPECT_EQ(claimed["attemptCount"], attempt);
    json job = report(server, "desk", id, "fail", printer_missing()).json_body()["job"];
    // Attempts 1 to 4 are below maxAttempts, so the job goes back to QUEUED and the next round can
    // claim it. At the fifth, attemptCount equals maxAttempts and it stays FAILED.
    EXPECT_EQ(job["status"], attempt < 5 ? "QUEUED" : "FAILED");
    EXPECT_EQ(job["errorCode"], "PRINTER_NOT_FOUND");
    EXPECT_EQ(job["maxAttempts"], 5);
    EXPECT_EQ(job["needsReview"], false);
  }
  EXPECT_TRUE(claim(server, "desk").is_null());
  // One event for the queueing and one for each of the four returns to the queue; the final
  // failure announces nothing.
  EXPECT_EQ(announcements_to(server, shop.desk.device_id), 1 + 4);

  // Printing started and then failed: paper may be out, so it waits for a person.
  std::string uncertain = queue_precheck(server, "precheck:jam", shop.desk.device_id);
  claim(server, "desk");
  report(server, "desk", uncertain, "started");
  // The uncertain flag outweighs retryable: the job fails at its first attempt of five, since a
  // second try could print the receipt twice.
  json job = report(server, "desk", uncertain, "fail",
                    {{"errorCode", "PRINT_OUTCOME_UNCERTAIN"},
                     {"error", "Бумага застряла"},
                     {"retryable", true},
                     {"uncertain", true}})
                 .json_body()["job"];
  EXPECT_EQ(job["status"], "FAILED");
  EXPECT_EQ(job["needsReview"], true);
  EXPECT_EQ(job["error"], "Бумага застряла");
  EXPECT_EQ(announcements_to(server, shop.desk.device_id), 1 + 4 + 1);

  // Retried by hand from a till: queued again with one more attempt, announced.
  HttpReply retried = as_till(server, "browser", "POST", "/api/pos/print-jobs/" + id + "/retry");
  ASSERT_EQ(retried.status, 200) << retried.body;
  EXPECT_EQ(retried.json_body()["job"]["status"], "QUEUED");
  // All five attempts are spent, so the retry raises the limit to 6; the claim below then counts
  // attempt 6 of 6.
  EXPECT_EQ(retried.json_body()["job"]["maxAttempts"], 6);
  EXPECT_EQ(announcements_to(server, shop.desk.device_id), 1 + 4 + 1 + 1);
  EXPECT_EQ(claim(server, "desk")["attemptCount"], 6);
  // The job is CLAIMED again, and a retry now could put the same receipt on paper twice.
  HttpReply busy = as_till(server, "browser", "POST", "/api/pos/print-jobs/" + id + "/retry");
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(busy.json_body()["code"], "PRINT_JOB_STATE");
}

TEST(PrintAgentExpiry, ForgottenJobsLeaveTheQueueAndLostClaimsComeBack) {
  Shop shop;
  TestServer server(printing_server(shop));
  TimePoint start = std::chrono::system_clock::now();
  server.set_now(start);
  as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());
  std::string lost = queue_precheck(server, "precheck:lost-answer", shop.desk.device_id);
  std::string started = queue_precheck(server, "precheck:silent", shop.desk.device_id);
  std::string waiting = queue_precheck(server, "precheck:waiting", shop.desk.device_id);
  EXPECT_EQ(claim(server, "desk")["id"], lost);  // its answer never reaches the agent
  EXPECT_EQ(claim(server, "desk")["id"], started);
  report(server, "desk", started, "started");

  // Past the claim's lifetime the lost claim is queued again, behind the waiting job.
  server.set_now(start + 6min);
  // Needed for the pre-check queued further down at this same time: six minutes of silence would
  // make the desk an offline target.
  as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());
  EXPECT_EQ(claim(server, "desk")["id"], waiting);
  json again = claim(server, "desk");
  EXPECT_EQ(again["id"], lost);
  // The abandoned claim still counts as attempt 1, and its error code stays readable on the job
  // after the second claim.
  EXPECT_EQ(again["attemptCount"], 2);
  EXPECT_EQ(again["errorCode"], "PRINT_CLAIM_ABANDONED");
  for (const std::string& id : {waiting, lost}) report(server, "desk", id, "complete");

  // A start without an outcome ends uncertain; a job nobody claims expires.
  std::string unclaimed = queue_precheck(server, "precheck:late", shop.desk.device_id);
  server.set_now(start + 6min + 61min);
  EXPECT_TRUE(claim(server, "desk").is_null());
  // Returns the whole job, not just its status.
  auto status_of = [&](const std::string& id) {
    return as_till(server, "browser", "GET", "/api/pos/print-jobs/" + id).json_body()["job"];
  };
  EXPECT_EQ(status_of(started)["status"], "FAILED");
  EXPECT_EQ(status_of(started)["needsReview"], true);
  EXPECT_EQ(status_of(unclaimed)["status"], "EXPIRED");
  EXPECT_EQ(status_of(unclaimed)["errorCode"], "PRINT_JOB_EXPIRED");

  // An expired job can be retried once its till is back.
  HttpReply offline =
      as_till(server, "browser", "POST", "/api/pos/print-jobs/" + unclaimed + "/retry");
  // The claim just above came from this same desk, yet the till counts as offline: a claim does
  // not renew its presence, and the last heartbeat was 61 minutes ago.
  EXPECT_EQ(offline.status, 409);
  EXPECT_EQ(offline.json_body()["code"], "PRINT_TARGET_OFFLINE");
  as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());
  HttpReply retried =
      as_till(server, "browser", "POST", "/api/pos/print-jobs/" + unclaimed + "/retry");
  EXPECT_EQ(retried.json_body()["job"]["status"], "QUEUED");
  // The job was queued over an hour ago, so the retry has to give it a new lifetime; with the old
  // one it would expire again instead of being claimed.
  EXPECT_EQ(claim(server, "desk")["id"], unclaimed);
}

}  // namespace
}  // namespace verbix::backend::test
