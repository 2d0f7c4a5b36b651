// What every route gets from its rules, through a real server: sessions
// resolved from the bearer token, exactly-once keyed writes with their events,
// and the seams the realtime channel builds on.
#include <gtest/gtest.h>

#include <boost/beast/websocket.hpp>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "common/try.h"
#include "http/upgrade.h"
#include "routes/routes.h"
#include "store/sessions.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;
namespace websocket = boost::beast::websocket;

// Gives -1 when the query returns no row, so a missing result cannot pass for a count of 0. The
// query must name its column n.
std::int64_t count(store::Db& db, const char* sql) {
  return db.query(sql)
      .first([](store::Row row) { return row.get<std::int64_t>("n"); })
      .value_or(-1);
}

TEST(Sessions, RoutesThatNeedASessionResolveTheBearerTokenOnce) {
  Session good;
  TestServer server({
      .routes =
          [](Router& router) {
            router.get("/api/test/me", [](Call& call) -> Outcome {
              // The route sets no auth rule, and the cases below show that such a route demands a
              // session. The handler therefore runs only once the token has been resolved.
              const Session& till = call.till();
              return Reply(json{{"session", till.id},
                                {"device", till.device_id},
                                {"register", *till.register_id}});
            });
          },
      .prepare =
          [&](store::Db& db) {
            good = insert_session(db, "good-token", std::chrono::system_clock::now() + 1h);
            // The row exists but ran out a minute ago, so this token is known and expired, which
            // has to be told apart from an unknown one.
            insert_session(db, "old-token", std::chrono::system_clock::now() - 1min);
          },
  });
  struct Case {
    const char* authorization;
    int status;
    const char* code;
  };
  // A missing header, an unknown or empty token and a wrong scheme all get the same code. Only the
  // expired session has its own, so a till can tell "sign in again" from "never signed in".
  for (const Case& c : {Case{nullptr, 401, "POS_SESSION_REQUIRED"},
                        Case{"Bearer unknown-token", 401, "POS_SESSION_REQUIRED"},
                        Case{"Bearer ", 401, "POS_SESSION_REQUIRED"},
                        Case{"Basic good-token", 401, "POS_SESSION_REQUIRED"},
                        Case{"Bearer old-token", 401, "POS_SESSION_EXPIRED"}}) {
    SCOPED_TRACE(c.authorization ? c.authorization : "(none)");
    std::map<std::string, std::string> headers;
    // Null stands for a request without the header at all, which is different from the empty
    // "Bearer " case.
    if (c.authorization) headers["Authorization"] = c.authorization;
    HttpReply reply = server.request("GET", "/api/test/me", headers);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.json_body()["code"], c.code);
    EXPECT_FALSE(reply.json_body()["error"].get<std::string>().empty());
  }
  // The scheme is written in lower case here and must still be accepted; the token itself is
  // unchanged.
  HttpReply reply = server.request("GET", "/api/test/me", {{"Authorization", "bearer good-token"}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(
      reply.json_body(),
      (json{{"session", good.id}, {"device", good.device_id}, {"register", *good.register_id}}));
}

// A keyed write on a table of the test's own: a note, and the event it announces.
TestServer::Setup notes(std::function<Checked<>(Call&)> refuse = {},
                        ReplayCheck replay_check = {}) {
  // Both hooks are captured by value, because the handlers that use them run long after this
  // function has returned.
  return {
      .routes =
          [refuse, replay_check](Router& router) {
            router.post(
                "/api/test/notes",
                [refuse](Call& call) -> Outcome {
                  VERBIX_TRY(std::string text, call.body.text("text"));
                  call.db().query("INSERT INTO test_notes (text) VALUES (?1)").bind_all(text).run();
                  // Read straight after the insert, before anything else can add a row and change
                  // the last id.
                  auto id = call.db().last_insert_id();
                  // Emitted before the refusal below, so a test can check that the event is
                  // withdrawn together with the note.
                  call.emit({.name = "note:created",
                             .module = "general",
                             .entity_type = "note",
                             .entity_id = std::to_string(id),
                             .payload = {{"text", text}}});
                  // Runs last on purpose: by now the note is inserted and the event emitted, so a
                  // refusal has something to undo. An empty function tests as false and is
                  // skipped.
                  if (refuse) {
                    VERBIX_TRY_VOID(refuse(call));
                  }
                  return Reply(json{{"note", {{"id", id}, {"text", text}}}});
                },
                {.auth = Auth::kNone, .key = "clientNoteId", .replay_check = replay_check});
          },
      .prepare =
          [](store::Db& db) {
            db.exec(db.dialect().schema(
                "CREATE TABLE test_notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"));
          },
  };
}

// The handler reads only the text. The key and sourceClientId are picked up by the platform, and
// the first test below finds "till-7" in the event's envelope.
std::string note(const std::string& key, const std::string& text) {
  return json{{"clientNoteId", key}, {"text", text}, {"sourceClientId", "till-7"}}.dump();
}

TEST(WriteHelper, TheSameKeyTwiceWritesOnceAndReplaysTheFirstAnswer) {
  TestServer server(notes());
  HttpReply first = server.request("POST", "/api/test/notes", {}, note("k-1", "розы"));
  HttpReply again = server.request("POST", "/api/test/notes", {}, note("k-1", "розы"));
  HttpReply other = server.request("POST", "/api/test/notes", {}, note("k-2", "тюльпаны"));
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(first.json_body()["replayed"], false);
  EXPECT_EQ(again.json_body()["replayed"], true);
  // The replay returns the note stored the first time, with the same id, so the till cannot tell a
  // lost answer from a late one except by "replayed".
  EXPECT_EQ(again.json_body()["note"], first.json_body()["note"]);
  EXPECT_NE(other.json_body()["note"]["id"], first.json_body()["note"]["id"]);

  auto db = server.reader();
  // Three requests with two different keys make two notes and two events: the repeat neither wrote
  // nor announced anything.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM test_notes"), 2);
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM events"), 2);
  auto published = server.published();
  ASSERT_EQ(published.size(), 2u);
  // The sequence number grows in publishing order.
  EXPECT_LT(published[0].seq, published[1].seq);
  json envelope = published[0].envelope();
  EXPECT_EQ(envelope["event"], "note:created");
  // The envelope carries the id as text, hence the dump of the numeric id.
  EXPECT_EQ(envelope["entityId"], first.json_body()["note"]["id"].dump());
  EXPECT_EQ(envelope["sourceClientId"], "till-7");
  EXPECT_EQ(envelope["payload"], (json{{"text", "розы"}}));
}

TEST(WriteHelper, ConcurrentRepeatsOfOneKeyStillWriteOnce) {
  TestServer server(notes());
  // Declared after the server, so it is destroyed first. A future from std::async waits for its
  // thread, so no request can outlive the server even if an assertion ends the test early.
  std::vector<std::future<HttpReply>> replies;
  for (int i = 0; i < 12; ++i) {
    replies.push_back(std::async(std::launch::async, [&] {
      return server.request("POST", "/api/test/notes", {}, note("same", "гвоздики"));
    }));
  }
  int firsts = 0;
  // Collects the distinct notes: a size of 1 means that all twelve replies named the same one.
  std::set<json> notes_seen;
  for (auto& reply : replies) {
    HttpReply r = reply.get();
    ASSERT_EQ(r.status, 200) << r.body;
    // Counts the replies that claim to be the original write. Exactly one may, whichever thread
    // won.
    firsts += r.json_body()["replayed"] == false ? 1 : 0;
    notes_seen.insert(r.json_body()["note"]);
  }
  EXPECT_EQ(firsts, 1);
  EXPECT_EQ(notes_seen.size(), 1u);
  auto db = server.reader();
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM test_notes"), 1);
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM events"), 1);
}

TEST(WriteHelper, ARefusalLeavesNothingBehindAndTheKeyFree) {
  // Captured by reference, so the test can lift the refusal on a running server. It changes only
  // between requests.
  bool refuse = true;
  TestServer server(notes([&](Call&) -> Checked<> {
    if (refuse) return std::unexpected(ApiError::conflict("SHIFT_CLOSED", "Смена закрыта"));
    return {};
  }));
  HttpReply refused = server.request("POST", "/api/test/notes", {}, note("k", "пионы"));
  EXPECT_EQ(refused.status, 409);
  // The whole body is compared, so a refusal carries the message and the code and no "replayed"
  // field.
  EXPECT_EQ(refused.json_body(), (json{{"error", "Смена закрыта"}, {"code", "SHIFT_CLOSED"}}));
  auto db = server.reader();
  // The handler had already inserted the note and emitted the event when it refused, so zeros here
  // show that both were rolled back.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM test_notes"), 0);
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM events"), 0);
  EXPECT_TRUE(server.published().empty());

  // The same key now counts as a first write. If the refusal had been stored as the key's answer,
  // the till could never retry once the shift was open.
  refuse = false;
  HttpReply retried = server.request("POST", "/api/test/notes", {}, note("k", "пионы"));
  EXPECT_EQ(retried.status, 200);
  EXPECT_EQ(retried.json_body()["replayed"], false);
}

TEST(WriteHelper, AReplayCheckRefusesAKeyReusedForAnotherRequest) {
  TestServer server(
      notes({}, [](const json& stored, const json& answer, const json& repeat) -> Checked<> {
        // Compares the request stored under the key with the repeat. An empty result lets the
        // stored answer be replayed, while an error is sent in its place.
        if (stored["text"] == repeat["text"]) return {};
        return std::unexpected(
            ApiError::conflict("NOTE_KEY_REUSED", "Ключ уже использован для другой заметки")
                .with("note", answer["note"]));
      }));
  HttpReply first = server.request("POST", "/api/test/notes", {}, note("k", "лилии"));
  HttpReply same = server.request("POST", "/api/test/notes", {}, note("k", "лилии"));
  // Same key, different text: "лилии" was stored, "ирисы" comes in, so the check refuses it.
  HttpReply changed = server.request("POST", "/api/test/notes", {}, note("k", "ирисы"));
  EXPECT_EQ(same.json_body()["replayed"], true);
  EXPECT_EQ(changed.status, 409);
  EXPECT_EQ(changed.json_body()["code"], "NOTE_KEY_REUSED");
  // The refusal includes the note already written under this key, taken from the stored answer.
  EXPECT_EQ(changed.json_body()["note"], first.json_body()["note"]);
}

TEST(WriteHelper, AMissingKeyIsAValidationErrorNamingTheField) {
  TestServer server(notes());
  // The text is valid and only the key is absent, so the error can name no other field.
  HttpReply reply = server.request("POST", "/api/test/notes", {}, R"({"text":"x"})");
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json_body()["code"], "VALIDATION_ERROR");
  EXPECT_EQ(reply.json_body()["field"], "clientNoteId");
}

// Echoes every text frame; compiled into this test binary only.
void echo(Upgrade&& upgrade) {
  // The coroutine below is detached and goes on after echo returns, so the stream and the request
  // live in shared pointers that it holds.
  auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(upgrade.stream));
  auto request = std::make_shared<http::request<http::string_body>>(std::move(upgrade.request));
  net::co_spawn(
      ws->get_executor(),
      [ws, request]() -> net::awaitable<void> {
        beast::error_code ec;
        // Errors go into ec instead of being thrown, so a closed connection simply ends the loop.
        auto token = net::redirect_error(net::use_awaitable, ec);
        // The server has already read the upgrade request from the stream, so it must be passed in
        // here. If the accept fails, ec is set and the loop is never entered.
        co_await ws->async_accept(*request, token);
        while (!ec) {
          // A new buffer for each frame, so an echo never contains the one before it.
          beast::flat_buffer buffer;
          co_await ws->async_read(buffer, token);
          if (ec) break;
          ws->text(true);
          co_await ws->async_write(buffer.data(), token);
        }
      },
      net::detached);
}

TEST(Seams, AWebSocketUpgradeIsHandedOverToItsModule) {
  // The path gets two handlers: the lambda for ordinary requests and echo for upgrades. Answering
  // 400 in the first makes it obvious which of them was reached.
  TestServer server({.routes = [](Router& router) {
    router.add_deferred(
        "GET", "/socket.io/", [](Request, Responder answer) { answer(Response{.status = 400}); },
        echo);
  }});
  // The client uses only blocking calls, so this context never has to be run.
  net::io_context io;
  websocket::stream<beast::tcp_stream> ws(io);
  beast::get_lowest_layer(ws).connect(
      tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port()));
  ws.handshake("127.0.0.1", "/socket.io/?EIO=4&transport=websocket");
  ws.text(true);
  ws.write(net::buffer(std::string("2probe")));
  beast::flat_buffer buffer;
  ws.read(buffer);
  EXPECT_EQ(beast::buffers_to_string(buffer.data()), "2probe");
  // Performs the closing handshake; the server's pending read then fails and its coroutine ends.
  ws.close(websocket::close_code::normal);

  // The same path without an upgrade goes to the deferred handler.
  EXPECT_EQ(server.request("GET", "/socket.io/?EIO=4&transport=polling").status, 400);
}

TEST(Seams, ADeferredAnswerComesLaterFromAnotherThread) {
  // Guards waiting, which is touched by the handler, by this thread and by the one that answers.
  // Both are declared before the server, so they outlive the handler that refers to them.
  std::mutex mutex;
  std::vector<Responder> waiting;
  TestServer server({.routes = [&](Router& router) {
    add_health_routes(router);
    router.add_deferred("GET", "/api/test/poll", [&](Request, Responder answer) {
      std::lock_guard lock(mutex);
      // Keeping the responder is what defers the answer: the client goes on waiting until somebody
      // calls it.
      waiting.push_back(std::move(answer));
    });
  }});
  auto poll =
      std::async(std::launch::async, [&] { return server.request("GET", "/api/test/poll"); });
  // Waits until the handler has stored its responder, since front() below needs an element. The
  // lock is released at the end of each pass, before the sleep, so the handler can get in.
  for (bool arrived = false; !arrived; std::this_thread::sleep_for(1ms)) {
    std::lock_guard lock(mutex);
    arrived = !waiting.empty();
  }
  // Another request is answered while the first is pending, so a deferred answer does not hold up
  // the server.
  EXPECT_EQ(server.request("GET", "/api/health/live").status, 200);
  // A wait of zero only looks at the state: the poll must still be open at this point.
  EXPECT_EQ(poll.wait_for(0s), std::future_status::timeout);

  // Answers from a thread that belongs neither to the server nor to the test. The join makes sure
  // that the responder has been called before the reply is collected.
  std::thread([&] {
    std::lock_guard lock(mutex);
    waiting.front()(Response{.status = 200, .body = "6"});
  }).join();
  HttpReply reply = poll.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "6");
}

}  // namespace
}  // namespace verbix::backend::test
