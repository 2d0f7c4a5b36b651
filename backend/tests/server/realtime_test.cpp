// The realtime channel at the wire, through a real server: what the handshake
// and the refusals look like, the upgrade with the "6" that releases a held
// poll, pushes numbered per branch, device-only events, and the stop.
// Behaviour with the real client is tested from Node (tests/realtime/).
#include <gtest/gtest.h>

#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>
#include <thread>

#include "realtime/channel.h"
#include "routes/routes.h"
#include "support/announce.h"
#include "support/shop_rows.h"
#include "support/socket.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;
namespace websocket = boost::beast::websocket;

std::map<std::string, std::string> bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

struct Shop {
  // Filled by the prepare step below; its device id is what a test needs to address an event to
  // this one till.
  Session north_till;
};

// A server with the channel wired as main() wires it, and its own routes.
class RealtimeServer {
 public:
  explicit RealtimeServer(realtime::ChannelOptions options = {})
      : channel_(realtime::Channel::create(options)),
        server_({.routes =
                     [this](Router& router) {
                       // The sync routes give the tests a real change to push, the announce route
                       // an event with a name, module and device of their own choosing.
                       add_sync_routes(router);
                       add_announce_route(router);
                       channel_->add_routes(router);
                     },
                 .prepare =
                     [this](store::Db& db) {
                       ShopRows rows(db);
                       auto org = rows.organisation();
                       auto north = rows.branch(org), south = rows.branch(org);
                       auto cashier = rows.user(org, "cashier");
                       // The first argument is the token: the tests later pass "north" both as the
                       // bearer of a write and as the token of a CONNECT.
                       shop_.north_till = rows.sign_in("north", org, cashier, north);
                       rows.sign_in("north-2", org, cashier, north);
                       rows.sign_in("south", org, cashier, south);
                       // The owner's session has no branch, so what it writes is heard in north
                       // and in south alike.
                       rows.sign_in("office", org, rows.user(org, "owner"), std::nullopt);
                     },
                 .publish =
                     [this](const std::vector<StoredEvent>& events) { channel_->publish(events); },
                 .started = [this](Server& server,
                                   const store::Location& db) { channel_->attach(server, db); }}) {}

  TestServer& server() { return server_; }
  const Shop& shop() const { return shop_; }

  // A failed ASSERT in a helper returns from the helper only, so the calling test runs on and may
  // fail again further down.
  void write(const std::string& token, const std::string& path, const json& body) {
    HttpReply reply = server_.request("POST", path, bearer(token), body.dump());
    ASSERT_EQ(reply.status, 200) << reply.body;
  }

 private:
  // channel_ and shop_ have to stay declared before server_. The callbacks given to server_ use
  // both, and members are built in declaration order and destroyed in reverse, so both exist for
  // as long as the server does.
  std::shared_ptr<realtime::Channel> channel_;
  Shop shop_;
  TestServer server_;
};

// A long-polling client speaking the protocol by hand.
class PollingClient {
 public:
  explicit PollingClient(TestServer& server) : server_(server) {
    HttpReply open = server.request("GET", "/socket.io/?EIO=4&transport=polling&t=a1");
    EXPECT_EQ(open.status, 200) << open.body;
    // The open packet is the digit 0 followed by JSON, so one character is cut before parsing. The
    // sid then names this session in each request built with target().
    sid_ = json::parse(open.body.substr(1))["sid"];
  }
  // Signs in; the first message is the server's CONNECT answer.
  std::string connect(const std::string& token) {
    // 4 is an Engine.IO message and 0 inside it the Socket.IO CONNECT, with the token as its auth
    // data: connect("north") posts 40{"token":"north"}.
    post("40" + json{{"token", token}}.dump());
    return message();
  }
  std::string target() const { return "/socket.io/?EIO=4&transport=polling&sid=" + sid_; }
  const std::string& sid() const { return sid_; }
  HttpReply get() { return server_.request("GET", target()); }
  void post(const std::string& body) {
    HttpReply reply = server_.request("POST", target(), {}, body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.body, "ok");
  }
  // The next Engine.IO message ("4..."), answering pings on the way.
  std::string message() {
    // Polls only once the inbox is empty, because one reply can carry several packets and the
    // later ones must be kept for the next calls.
    while (true) {
      while (!inbox_.empty()) {
        std::string packet = std::move(inbox_.front());
        inbox_.pop_front();
        // 2 is a ping. By the protocol the server gives up a client that does not answer it with
        // 3, so a test that waits long still keeps its session. Packets that are neither pings nor
        // messages are dropped here.
        if (packet == "2") post("3");
        if (packet.starts_with("4")) return packet;
      }
      HttpReply reply = get();
      // A refused poll is handed back as text such as "HTTP 400", so the caller's comparison fails
      // and shows the status instead of this loop polling for ever.
      if (reply.status != 200) return "HTTP " + std::to_string(reply.status);
      std::string_view body = reply.body;
      while (true) {
        // Packets in one reply are separated by the byte 0x1e. A body of "2", 0x1e, "42[...]"
        // becomes the two entries "2" and "42[...]"; for the last one find() returns npos, so
        // substr() takes the rest and the loop ends.
        auto end = body.find('\x1e');
        inbox_.emplace_back(body.substr(0, end));
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
      }
    }
  }

 private:
  TestServer& server_;
  std::string sid_;
  std::deque<std::string> inbox_;
};

// 42 is a message holding a Socket.IO event. What follows is an array with the event's name at [0]
// and its payload at [1].
json event_of(const std::string& message) {
  EXPECT_TRUE(message.starts_with("42")) << message;
  return json::parse(message.substr(2));
}

TEST(RealtimeWire, TheHandshakeCarriesWhatTheClientReads) {
  RealtimeServer realtime;
  HttpReply open = realtime.server().request("GET", "/socket.io/?EIO=4&transport=polling&t=Pq3x",
                                             {{"Origin", "http://localhost:5173"}});
  ASSERT_EQ(open.status, 200);
  EXPECT_EQ(open.header("content-type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(open.header("access-control-allow-origin"), "http://localhost:5173");
  EXPECT_EQ(open.header("cache-control"), "no-store");
  ASSERT_EQ(open.body.front(), '0');
  json body = json::parse(open.body.substr(1));
  EXPECT_TRUE(body["sid"].is_string());
  // The client tries an upgrade only to a transport that is offered here.
  EXPECT_EQ(body["upgrades"], json::array({"websocket"}));
  EXPECT_TRUE(body["pingInterval"].is_number());
  EXPECT_TRUE(body["pingTimeout"].is_number());
  EXPECT_TRUE(body["maxPayload"].is_number());
}

TEST(RealtimeWire, RefusalsCarryTheCodesTheClientKnows) {
  RealtimeServer realtime;
  PollingClient known(realtime.server());
  struct Case {
    const char* method;
    std::string target;
    int code;
  };
  // The order of the last two cases matters: the bad POST ends the known session with code 3, and
  // only after that is its sid unknown, which gives the GET code 1.
  for (const Case& c : {Case{"GET", "/socket.io/?EIO=3&transport=polling", 5},
                        Case{"GET", "/socket.io/?EIO=4&transport=flash", 0},
                        Case{"GET", "/socket.io/?EIO=4&transport=polling&sid=nobody", 1},
                        Case{"POST", "/socket.io/?EIO=4&transport=polling", 2},
                        Case{"POST", "/socket.io/?EIO=4&transport=polling&sid=nobody", 1},
                        Case{"GET", "/socket.io/?EIO=4&transport=websocket", 3},
                        // A packet no client sends ends the session.
                        Case{"POST", known.target(), 3}, Case{"GET", known.target(), 1}}) {
    SCOPED_TRACE(c.target);
    // The second packet, "0{}", is an open packet, which only a server sends. The literal is split
    // because the escape would otherwise take in the following 0 as another hex digit and lose the
    // separator.
    std::string body = c.method == std::string("POST") ? "40\x1e"
                                                         "0{}"
                                                       : "";
    HttpReply reply = realtime.server().request(c.method, c.target, {}, body);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.json_body()["code"], c.code);
  }

  // WebSockets have no CORS; the Origin a browser sends is checked like CORS checks it.
  struct OriginCase {
    std::string origin;
    const char* status_line;
  };
  // The empty origin stands for a client that sends no Origin header at all, and it is let in.
  // "null" and a file address are refused with a plain 400 before any upgrade.
  for (const OriginCase& c :
       {OriginCase{"", "HTTP/1.1 101"}, OriginCase{"http://localhost:5173", "HTTP/1.1 101"},
        OriginCase{"app://localhost", "HTTP/1.1 101"}, OriginCase{"null", "HTTP/1.1 400"},
        OriginCase{"file:///index.html", "HTTP/1.1 400"}}) {
    SCOPED_TRACE(c.origin);
    ClientSocket socket(realtime.server().port());
    socket.send(
        "GET /socket.io/?EIO=4&transport=websocket HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
        (c.origin.empty() ? "" : "Origin: " + c.origin + "\r\n") + "\r\n");
    EXPECT_TRUE(socket.read_response(5s).starts_with(c.status_line));
  }
}

TEST(RealtimeWire, SignedInSocketsHearTheirBranchInItsOwnNumbers) {
  RealtimeServer realtime;
  PollingClient stranger(realtime.server());
  // A refused CONNECT is answered with 44 and a JSON object, so two characters are cut; the
  // application's own code sits under data.
  json refused = json::parse(stranger.connect("no-such-token").substr(2));
  EXPECT_EQ(refused["data"]["code"], "POS_SESSION_REQUIRED");
  EXPECT_TRUE(refused["message"].is_string());

  PollingClient north(realtime.server()), south(realtime.server());
  std::string accepted = north.connect("north");
  ASSERT_TRUE(accepted.starts_with("40{")) << accepted;
  EXPECT_NE(json::parse(accepted.substr(2))["sid"], north.sid());  // socket.id is its own
  EXPECT_EQ(event_of(north.message())[0], "realtime:ready");
  ASSERT_TRUE(south.connect("south").starts_with("40{"));
  // Takes realtime:ready off the queue, so that the next message read for south is a push.
  south.message();

  realtime.write("north", "/api/sync/force", {{"sourceClientId", "n-1"}});
  realtime.write("office", "/api/sync/force", {{"sourceClientId", "office"}});
  realtime.write("north", "/api/sync/force", {{"sourceClientId", "n-1"}});

  // North hears all three writes as 1, 2 and 3. South hears only the office's write and gets it as
  // 1, although the same write is number 2 in north.
  const std::vector<std::pair<int, std::string>> expected = {{1, "n-1"}, {2, "office"}, {3, "n-1"}};
  for (const auto& [expected_seq, source] : expected) {
    json pushed = event_of(north.message());
    EXPECT_EQ(pushed[0], "sync:event");
    EXPECT_EQ(pushed[1]["seq"], expected_seq);
    EXPECT_EQ(pushed[1]["sourceClientId"], source);
  }
  json shared = event_of(south.message());
  EXPECT_EQ(shared[1]["seq"], 1);
  EXPECT_EQ(shared[1]["sourceClientId"], "office");

  // The 0 after 42 is an acknowledgement id. The answer repeats it as 430[...], which is why three
  // characters are cut before parsing.
  north.post("420[\"realtime:ping\",{\"clientId\":\"n-1\"}]");
  std::string ack = north.message();
  ASSERT_TRUE(ack.starts_with("430[")) << ack;
  EXPECT_EQ(json::parse(ack.substr(3))[0]["ok"], true);
}

TEST(RealtimeWire, EventsForOneDeviceReachThatDeviceOnly) {
  RealtimeServer realtime;
  PollingClient target(realtime.server()), neighbour(realtime.server());
  target.connect("north");
  target.message();
  neighbour.connect("north-2");
  neighbour.message();
  realtime.write("office", kAnnouncePath,
                 {{"event", "print-job:available"},
                  {"module", "general"},
                  {"deviceId", realtime.shop().north_till.device_id}});
  // An ordinary branch event, sent after the one for a single device. It gives the neighbour
  // something to receive: if this is the first thing it hears, the earlier event never went to it,
  // and no timeout is needed to prove that.
  realtime.write("north", "/api/sync/force", json::object());

  // Compared as a whole, so the payload must arrive as announced, without a seq added to it.
  EXPECT_EQ(event_of(target.message()), json::array({"print-job:available", {{"n", 1}}}));
  EXPECT_EQ(event_of(target.message())[0], "sync:event");
  json first_heard = event_of(neighbour.message());
  EXPECT_EQ(first_heard[0], "sync:event");
  // Still 1, so the event for one device used up no number of the branch.
  EXPECT_EQ(first_heard[1]["seq"], 1);
}

TEST(RealtimeWire, AnUpgradeReleasesTheHeldPollAndCarriesWhatWaitedMeanwhile) {
  RealtimeServer realtime;
  PollingClient client(realtime.server());
  client.connect("north");
  client.message();
  // Runs on its own thread because the server holds a poll until it has something to send, and
  // this thread has to carry out the upgrade meanwhile.
  auto held = std::async(std::launch::async, [&] { return client.get(); });
  std::this_thread::sleep_for(100ms);  // usually held by now; "6" is the answer either way

  net::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), realtime.server().port()));
  // The sid in the address ties this WebSocket to the polling session; without it the server would
  // open a new one.
  ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket&sid=" + client.sid());
  ws.text(true);
  auto read = [&ws] {
    beast::flat_buffer buffer;
    ws.read(buffer);
    EXPECT_TRUE(ws.got_text());
    return beast::buffers_to_string(buffer.data());
  };
  // 2probe is a ping over the new transport and 3probe its answer. The server then ends the held
  // poll with the no-op packet 6, so that the client can stop polling before it switches.
  ws.write(net::buffer(std::string("2probe")));
  EXPECT_EQ(read(), "3probe");
  HttpReply released = held.get();
  EXPECT_EQ(released.status, 200);
  EXPECT_EQ(released.body, "6");

  // A change committed between the "6" and the "5" waits, then comes over the WebSocket.
  realtime.write("north", "/api/sync/force", json::object());
  // 5 completes the switch. From here on the session's packets go over the WebSocket, beginning
  // with the event that waited.
  ws.write(net::buffer(std::string("5")));
  json pushed = event_of(read());
  EXPECT_EQ(pushed[0], "sync:event");
  EXPECT_EQ(pushed[1]["seq"], 1);
  EXPECT_EQ(client.get().json_body()["code"], 3);  // polling is over for this session

  // Acknowledgement id 1 this time, so the answer starts with 431; the sign-in made by polling
  // still holds after the upgrade.
  ws.write(net::buffer(std::string("421[\"realtime:ping\",{}]")));
  EXPECT_TRUE(read().starts_with("431[{\"ok\":true"));
  ws.close(websocket::close_code::normal);
}

TEST(RealtimeWire, AWebSocketThatNeverReadsIsClosedOnceItsQueueIsFull) {
  // A short queue lets the test reach the limit with far fewer unread answers.
  RealtimeServer realtime({.engine = {.max_waiting = 50}});
  net::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  tcp::socket& raw = beast::get_lowest_layer(ws).socket();
  // The socket is opened separately because the receive buffer has to be set before connecting to
  // limit the window that TCP offers the server.
  raw.open(tcp::v4());
  // A small window, so that unread answers pile up on the server, not in the kernel.
  raw.set_option(net::socket_base::receive_buffer_size(4096));
  raw.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), realtime.server().port()));
  // No sid here: the session starts directly on the WebSocket, so its first message is the open
  // packet.
  ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket");
  ws.text(true);
  auto read = [&ws] {
    beast::flat_buffer buffer;
    ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
  };
  EXPECT_TRUE(read().starts_with("0{"));
  ws.write(net::buffer("40" + json{{"token", "north"}}.dump()));
  EXPECT_TRUE(read().starts_with("40{"));

  // Acknowledged pings, none of whose answers is read.
  const std::string ping = "421[\"realtime:ping\",{}]";
  beast::error_code ec;
  int sent = 0;
  // Stops at the first write that fails, which means the server has closed the connection. The cap
  // of two million keeps the test from sending without end if that never happens.
  for (; sent < 2'000'000 && !ec; ++sent) ws.write(net::buffer(ping), ec);
  EXPECT_TRUE(ec) << "still open after " << sent << " pings";
}

TEST(RealtimeWire, ASocketWhoseSessionRanOutIsDisconnectedByTheServer) {
  RealtimeServer realtime({.recheck_sessions = 50ms});
  PollingClient client(realtime.server());
  client.connect("north");
  client.message();
  client.post("420[\"realtime:ping\",{}]");
  ASSERT_TRUE(client.message().starts_with("430[")) << "still signed in before it runs out";

  // Moves the server's clock past the session's end without waiting. With sessions rechecked every
  // 50 ms, the client's next poll gets the result soon after.
  realtime.server().set_now(std::chrono::system_clock::now() + 2h);
  // The server's DISCONNECT: the client stops and does not reconnect on its own.
  EXPECT_EQ(client.message(), "41");
}

TEST(RealtimeWire, StoppingTheServerAnswersHeldPollsWithAClose) {
  RealtimeServer realtime;
  PollingClient client(realtime.server());
  client.connect("north");
  client.message();
  auto held = std::async(std::launch::async, [&] { return client.get(); });
  // Gives the poll time to reach the server, so that stop() finds it waiting.
  std::this_thread::sleep_for(100ms);
  realtime.server().server().stop();
  HttpReply reply = held.get();
  EXPECT_EQ(reply.status, 200);
  // 1 is the Engine.IO close packet: the held poll ends with a complete reply, not with a broken
  // connection.
  EXPECT_EQ(reply.body, "1");
}

}  // namespace
}  // namespace verbix::backend::test
