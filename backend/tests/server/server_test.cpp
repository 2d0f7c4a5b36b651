// The server's promises, through real sockets: store work never holds up the
// network threads, bodies are refused before they are read, the connection cap
// makes room, and a stop finishes what is in flight.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>

#include "routes/routes.h"
#include "support/socket.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// A write route that holds the writer until released.
struct Gate {
  // Set by the handler on entry. A promise takes a value only once, so each Gate serves a single
  // slow request.
  std::promise<void> entered;
  std::promise<void> release;
  // Must stay declared after release, since its initialiser takes the future from that promise.
  std::shared_future<void> released = release.get_future().share();
};

// The handler keeps a reference to the gate, so the gate must outlive the server. The tests
// declare it first, which destroys it last.
TestServer::Setup with_slow_write(Gate& gate) {
  return {.routes =
              [&gate](Router& router) {
                add_health_routes(router);
                router.post("/api/test/slow",
                            [&gate](Call&) -> Outcome {
                              // Signalled before blocking, so a test that waits on entered knows
                              // the handler is already running when it goes on.
                              gate.entered.set_value();
                              gate.released.wait();
                              return Reply(json{{"done", true}});
                            },
                            {.auth = Auth::kNone});
                // The limit is 33554432 bytes: the 20 MiB upload below fits, a declared 104857600
                // does not.
                router.post("/api/test/upload",
                            [](Call& call) -> Outcome {
                              return Reply(json{{"bytes", call.request.body.size()}});
                            },
                            {.auth = Auth::kNone, .body_limit = 32 * 1024 * 1024});
                // With no auth setting the route falls under the default, which asks for a
                // session; the limit is the same as above, so the two routes differ in who may
                // send.
                router.post("/api/test/signed-upload",
                            [](Call& call) -> Outcome {
                              return Reply(json{{"bytes", call.request.body.size()}});
                            },
                            {.body_limit = 32 * 1024 * 1024});
              },
          .prepare =
              [](store::Db& db) {
                // The one token in these tests that signed-upload accepts.
                insert_session(db, "signed-in", std::chrono::system_clock::now() + 24h);
              }};
}

// Holds a write open inside its handler and asks for health meanwhile. If both shared a thread,
// the health request would hang until the release, which comes only after it.
TEST(ServerIsolation, HealthAnswersWhileTheWriterIsBusy) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  // launch::async forces a separate thread. A deferred call would start only at get(), and the
  // wait on entered below would never end.
  auto slow = std::async(std::launch::async,
                         [&] { return server.request("POST", "/api/test/slow", {}, "{}"); });
  gate.entered.get_future().wait();

  HttpReply health = server.request("GET", "/api/health/live");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.json_body(), (json{{"ok", true}}));
  // The slow write is still held: the health answer did not wait for it.
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);

  // Must come before get(), which waits for an answer the handler cannot give until it is
  // released.
  gate.release.set_value();
  EXPECT_EQ(slow.get().status, 200);
}

TEST(ServerIsolation, HealthAnswersWhileALargeBodyIsArriving) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  const std::size_t size = 20 * 1024 * 1024;
  // The JSON around the letters adds 12 characters to 20971507, so the body is 20971519 bytes.
  // Content-Length is taken from the string itself and so agrees with what is sent.
  std::string body = "{\"photo\":\"" + std::string(size - 13, 'a') + "\"}";
  ClientSocket upload(server.port());
  upload.send(
      "POST /api/test/upload HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n");
  // Half the body leaves the server in the middle of a read. The health request on another
  // connection has to be answered in that state.
  upload.send(body.substr(0, body.size() / 2));

  EXPECT_EQ(server.request("GET", "/api/health/live").status, 200);

  // The rest completes the declared length; only then can the upload be answered.
  upload.send(body.substr(body.size() / 2));
  std::string answer = upload.read_response();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
}

// Loads the server with 300 silent connections and 100 that never finish their request head, then
// checks that ordinary requests still get through.
TEST(ServerIsolation, HealthAnswersBesideHundredsOfIdleAndDrippingConnections) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  std::vector<ClientSocket> idle;
  for (int i = 0; i < 300; ++i) idle.emplace_back(server.port());
  std::vector<ClientSocket> dripping;
  for (int i = 0; i < 100; ++i) {
    dripping.emplace_back(server.port());
    // The last header has no line end, so the head stays incomplete however many letters follow.
    dripping.back().send("GET /api/health/live HTTP/1.1\r\nX-Slow: ");
  }
  std::atomic<bool> done{false};
  // Once this thread runs, it alone uses the dripping sockets, and the test must not change that
  // vector before the join.
  std::thread drip([&] {
    while (!done) {
      for (auto& socket : dripping) socket.send("a");
      std::this_thread::sleep_for(50ms);
    }
  });
  // A client's connect can succeed before the server has accepted it, so the count is read after a
  // pause.
  std::this_thread::sleep_for(200ms);
  // EXPECT rather than ASSERT: an early return would destroy a thread that is still joinable,
  // which terminates the process.
  EXPECT_GE(server.server().connection_count(), 400u);

  for (int i = 0; i < 5; ++i) EXPECT_EQ(server.request("GET", "/api/health/live").status, 200);
  // The flag has to be set before the join, or the loop never ends.
  done = true;
  drip.join();
}

TEST(ServerLimits, BodiesAreRefusedBeforeTheyAreRead) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  // head holds the request line and headers, each ended by CRLF; the loop adds Host and the blank
  // line that closes the head.
  struct Case {
    std::string head;
    const char* status_line;
    const char* code;
  };
  // 100 MiB, above the 32 MiB that the upload routes allow.
  const std::string huge = "Content-Length: 104857600\r\n";
  const std::string photos = "Content-Length: 25165824\r\n";  // within the route's limit
  // The cases also fix which refusal wins. An unknown path gives 404 although its body is too
  // large as well, and the signed route gives 401 for a size it would otherwise accept.
  for (const Case& c : {
           Case{"GET /api/health/live HTTP/1.1\r\n" + huge, "HTTP/1.1 413", "PAYLOAD_TOO_LARGE"},
           Case{"POST /api/nowhere HTTP/1.1\r\n" + huge, "HTTP/1.1 404", "NOT_FOUND"},
           Case{"POST /api/test/upload HTTP/1.1\r\n" + huge, "HTTP/1.1 413", "PAYLOAD_TOO_LARGE"},
           Case{"POST /api/test/upload HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n",
                "HTTP/1.1 400", "BAD_TRANSFER_ENCODING"},
           // A route for signed-in tills takes no body from anyone else.
           Case{"POST /api/test/signed-upload HTTP/1.1\r\n" + photos, "HTTP/1.1 401",
                "POS_SESSION_REQUIRED"},
           Case{"POST /api/test/signed-upload HTTP/1.1\r\nAuthorization: Basic a2Fzc2lyOng=\r\n" +
                    photos,
                "HTTP/1.1 401", "POS_SESSION_REQUIRED"},
           Case{
               "POST /api/test/signed-upload HTTP/1.1\r\nAuthorization: Bearer nobody\r\n" + photos,
               "HTTP/1.1 401", "POS_SESSION_REQUIRED"},
           Case{"POST /api/test/signed-upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n",
                "HTTP/1.1 401", "POS_SESSION_REQUIRED"},
       }) {
    SCOPED_TRACE(c.head);
    // Only the head is sent: an answer proves the server did not wait for the body.
    std::string answer = exchange_raw(server.port(), c.head + "Host: x\r\n\r\n");
    EXPECT_TRUE(answer.starts_with(c.status_line)) << answer;
    EXPECT_NE(answer.find(c.code), std::string::npos) << answer;
    // The declared body was never read, so on a kept connection its bytes would be taken for the
    // next request.
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
  }
}

// The counterpart of the 401 cases above: same route, but with a known token the two bytes of {}
// are read and counted.
TEST(ServerLimits, ASignedInTillsBodyIsReadOnceItsTokenIsKnown) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  std::string answer = exchange_raw(
      server.port(),
      "POST /api/test/signed-upload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer signed-in\r\n"
      "Connection: close\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
  EXPECT_TRUE(answer.ends_with("{\"bytes\":2}")) << answer;
}

// The body follows the head at once here, without waiting for the interim answer. The server must
// still send 100 first and the final 200 after it, so the 200 is searched for inside the text.
TEST(ServerLimits, ClientsThatAskBeforeSendingABodyGetAGoAhead) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  std::string answer = exchange_raw(
      server.port(),
      "POST /api/test/upload HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nConnection: close\r\n"
      "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 100 Continue\r\n")) << answer;
  EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
  EXPECT_TRUE(answer.ends_with("{\"bytes\":2}")) << answer;
}

TEST(ServerLimits, AtTheCapTheLongestIdleConnectionMakesRoom) {
  Gate gate;
  TestServer::Setup setup = with_slow_write(gate);
  // Set before the server is built, since the setup is moved into it.
  setup.options.max_connections = 8;
  TestServer server(std::move(setup));
  std::vector<ClientSocket> idle;
  for (int i = 0; i < 8; ++i) {
    idle.emplace_back(server.port());
    std::this_thread::sleep_for(5ms);  // admitted in this order
  }
  // Gives the server time to admit all eight, so the next request really meets a full house.
  std::this_thread::sleep_for(100ms);

  // This is the ninth connection: it can be served only if one of the eight is dropped, and that
  // must be the first one opened.
  EXPECT_EQ(server.request("GET", "/api/health/live").status, 200);
  EXPECT_TRUE(idle.front().closed_by_peer(2s));
}

TEST(ServerStop, AnAnswerInFlightCompletesAndNewConnectionsAreRefused) {
  Gate gate;
  TestServer server(with_slow_write(gate));
  // Must come before the kill below: the default action of SIGTERM would end the whole test
  // process.
  server.server().stop_on_signals();
  auto slow = std::async(std::launch::async,
                         [&] { return server.request("POST", "/api/test/slow", {}, "{}"); });
  // Makes sure the request is inside its handler, and so in flight, when the signal arrives.
  gate.entered.get_future().wait();

  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  bool refused = false;
  // The signal takes effect at some later moment, so the port is polled, up to 100 times 20 ms,
  // about two seconds.
  for (int i = 0; i < 100 && !refused; ++i) {
    refused = !ClientSocket::can_connect(server.port());
    if (!refused) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(refused);

  // Released only after connections are refused, which shows that the server stops accepting while
  // an old request is still open.
  gate.release.set_value();
  HttpReply answer = slow.get();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.json_body(), (json{{"done", true}}));
  // Comes after the release, because a stop that finishes work in flight cannot end while the
  // handler is held.
  server.server().wait();
}

}  // namespace
}  // namespace verbix::backend::test
