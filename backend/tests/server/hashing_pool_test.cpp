// The hashing pool in front of the writer (Rules::precheck): a check runs
// before its write and hands the write what it found, a full pool answers
// 503 at once, and writes of other tills never wait for it.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// A check that holds the only hashing thread until released, as a flood of
// slow password checks would.
struct HeldCheck {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> runs{0};
};

TestServer::Setup with_held_check(HeldCheck& held) {
  TestServer::Setup setup{.routes = [&held](Router& router) {
    router.post(
        "/api/test/checked",
        [](Call& call) -> Outcome {
          return Reply(json{{"found", call.request.prechecked}});
        },
        {.auth = Auth::kNone, .precheck = [&held](Call& call) -> std::expected<json, ApiError> {
           if (held.runs++ == 0) {
             held.entered.set_value();
             held.released.wait();
           }
           if (call.body.value().value("refuse", false)) {
             return std::unexpected(ApiError::unprocessable("WRONG", "Неверно"));
           }
           return json{{"checked", call.body.value().value("n", 0)}};
         }});
    router.post("/api/test/sale",
                [](Call&) -> Outcome {
                  return Reply(json{{"sold", true}});
                },
                {.auth = Auth::kNone});
  }};
  setup.options.hashers = 1;
  setup.options.max_queued_hashes = 1;
  return setup;
}

TEST(HashingPool, AFullPoolAnswersBusyWhileSalesGoThrough) {
  HeldCheck held;
  TestServer server(with_held_check(held));
  auto post = [&](const json& body) {
    return std::async(std::launch::async, [&server, body] {
      return server.request("POST", "/api/test/checked", {}, body.dump());
    });
  };
  auto running = post({{"n", 1}});
  held.entered.get_future().wait();
  auto queued = post({{"n", 2}});
  for (int i = 0; i < 500 && server.server().hashers().queued() == 0; ++i) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(server.server().hashers().queued(), 1u);
  // The queue holds one: a third check is refused at once rather than waiting.
  HttpReply refused = server.request("POST", "/api/test/checked", {}, json{{"n", 3}}.dump());
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_EQ(refused.json_body()["code"], "SERVER_BUSY");

  // The writer is free: a sale does not wait behind the checks.
  HttpReply sale = server.request("POST", "/api/test/sale", {}, "{}");
  EXPECT_EQ(sale.status, 200) << sale.body;
  EXPECT_EQ(running.wait_for(0s), std::future_status::timeout);

  held.release.set_value();
  EXPECT_EQ(running.get().json_body(), (json{{"found", {{"checked", 1}}}}));
  EXPECT_EQ(queued.get().json_body(), (json{{"found", {{"checked", 2}}}}));
}

TEST(HashingPool, ARefusedCheckIsTheAnswer) {
  HeldCheck held;
  held.release.set_value();
  TestServer server(with_held_check(held));
  HttpReply reply = server.request("POST", "/api/test/checked", {}, json{{"refuse", true}}.dump());
  EXPECT_EQ(reply.status, 422);
  EXPECT_EQ(reply.json_body()["code"], "WRONG");
}

}  // namespace
}  // namespace verbix::backend::test
