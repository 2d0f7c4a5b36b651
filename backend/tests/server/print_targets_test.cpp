// Print targets through a real server: a desktop till's heartbeat makes it a
// place to print, online while its heartbeats are recent.
#include <gtest/gtest.h>

#include "support/printing_tills.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// Plays the print agent of a till by hand: heartbeats are posted as one device and the target list
// is read back as another till of the shop. Both tests begin with no heartbeat stored, so whatever
// is listed later can only come from one the test sent. The first sets the server's clock itself,
// which lets it cross the online limit without sleeping. The second posts malformed heartbeats and
// expects the list to stay empty.
TEST(PrintTargets, AreOnlineWhileHeartbeatsAreRecent) {
  Shop shop;
  TestServer server(printing_server(shop));
  TimePoint start = std::chrono::system_clock::now();
  server.set_now(start);
  EXPECT_TRUE(
      as_till(server, "browser", "GET", "/api/pos/print-targets").json_body()["targets"].empty());

  HttpReply beat =
      as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body(80));
  ASSERT_EQ(beat.status, 200) << beat.body;
  EXPECT_EQ(beat.json_body()["agent"]["online"], true);
  // This device belongs to another organisation; the count of one below shows that its heartbeat
  // does not reach this shop's list.
  as_till(server, "stranger", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());

  auto targets = [&] {
    return as_till(server, "browser", "GET", "/api/pos/print-targets").json_body()["targets"];
  };
  json listed = targets();
  ASSERT_EQ(listed.size(), 1u) << "only this organisation's agents are listed";
  EXPECT_EQ(listed[0]["deviceId"], std::to_string(shop.desk.device_id));
  EXPECT_EQ(listed[0]["registerId"], std::to_string(*shop.desk.register_id));
  EXPECT_EQ(listed[0]["branchId"], std::to_string(*shop.desk.branch_id));
  EXPECT_EQ(listed[0]["deviceName"], "Касса у окна");
  EXPECT_EQ(listed[0]["registerName"], "Касса desk");
  EXPECT_EQ(listed[0]["branchName"], "Филиал");
  EXPECT_EQ(listed[0]["protocolVersion"], 1);
  EXPECT_EQ(listed[0]["agentVersion"], "verbix-print-agent/3");
  EXPECT_EQ(listed[0]["capabilities"]["receiptPaperWidthMm"], 80);

  // The heartbeat was taken at start, so after 89 s the till still counts as online and after 91 s
  // it does not: the limit lies between the two.
  for (auto [after, online] : {std::pair{89s, true}, std::pair{91s, false}}) {
    SCOPED_TRACE(after.count());
    server.set_now(start + after);
    EXPECT_EQ(targets()[0]["online"], online);
  }
  // The clock still stands at start + 91 s, so this beat has to bring an offline till back.
  as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", heartbeat_body());
  EXPECT_EQ(targets()[0]["online"], true);
  EXPECT_EQ(targets().size(), 1u) << "a heartbeat updates its till's row";
}

TEST(PrintTargets, AHeartbeatOfTheWrongShapeIsRefused) {
  Shop shop;
  TestServer server(printing_server(shop));
  for (auto [body, field] : {std::pair{json{{"capabilities", "all"}}, "capabilities"},
                             std::pair{json{{"protocolVersion", 0}}, "protocolVersion"},
                             std::pair{json{{"agentVersion", 3}}, "agentVersion"}}) {
    SCOPED_TRACE(field);
    HttpReply reply = as_till(server, "desk", "POST", "/api/pos/print-agent/heartbeat", body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json_body()["field"], field);
  }
  EXPECT_TRUE(
      as_till(server, "browser", "GET", "/api/pos/print-targets").json_body()["targets"].empty());
}

}  // namespace
}  // namespace verbix::backend::test
