// Writes that queue up behind a busy writer share one commit: each in its own
// savepoint, answered and published only once the commit is through. The
// writer is held by a write of the test's own until every request under test
// is queued, in a known order, so they all land in one group.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/try.h"
#include "server/selling_fixture.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

std::int64_t count(store::Db& db, const char* sql) {
  return db.query(sql)
      .first([](store::Row row) { return row.get<std::int64_t>("n"); })
      .value_or(-1);
}

// A write handed straight to the writer that holds it until released; its
// answer, like any other, comes with its group's outcome.
class WriterGate {
 public:
  explicit WriterGate(Server& server) : server_(server) {
    route_.method = "POST";
    route_.pattern = "/test/gate";
    route_.rules.auth = Auth::kNone;
    route_.handler = [this](Call&) -> Outcome {
      entered_.set_value();
      released_.wait();
      return Reply(json{{"gate", true}});
    };
    request_.method = "POST";
    request_.path = "/test/gate";
    bool queued = server.writer().submit(
        WriteJob{&route_, &request_, [this](Response r) { answer_.set_value(r.status); }});
    EXPECT_TRUE(queued);
    entered_.get_future().wait();
  }
  ~WriterGate() {
    if (!opened_) open();
  }

  // Sends a request that waits in the writer's queue behind the gate (and
  // behind those sent before it); its reply comes once the gate opens.
  std::future<HttpReply> queue(std::function<HttpReply()> send) {
    const std::size_t before = server_.writer().queued();
    auto reply = std::async(std::launch::async, std::move(send));
    while (server_.writer().queued() == before) std::this_thread::sleep_for(1ms);
    return reply;
  }
  // Lets the writer go on; returns the gate's own answer status.
  int open() {
    opened_ = true;
    release_.set_value();
    return answer_.get_future().get();
  }

 private:
  Server& server_;
  Route route_;
  Request request_;
  std::promise<void> entered_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::promise<int> answer_;
  bool opened_ = false;
};

// Notes on a table of the test's own, keyed by "clientNoteId". The text picks
// how a write fails: "refuse" is a business refusal, "duplicate" breaks a
// UNIQUE constraint, "throw" throws, "orphan" breaks a deferred foreign key,
// which fails the group's COMMIT itself. Every note announces itself first.
struct NoteServer {
  std::mutex mutex;
  std::vector<std::size_t> publishes;  // events per publish
  TestServer server;

  // Groups as large as the queue, however slow this machine is, unless a test limits them.
  explicit NoteServer(GroupLimits limits = {.max_jobs = 32, .max_work = 1min})
      : server({
            .routes =
                [](Router& router) {
                  router.post(
                      "/api/test/notes",
                      [](Call& call) -> Outcome {
                        VERBIX_TRY(std::string text, call.body.text("text"));
                        call.emit({.name = "note:created",
                                   .module = "general",
                                   .entity_type = "note",
                                   .payload = {{"text", text}}});
                        if (text == "refuse") {
                          return std::unexpected(ApiError::conflict("NOTE_REFUSED", "Отказано"));
                        }
                        if (text == "throw") throw std::runtime_error("handler failed");
                        if (text == "orphan") {
                          call.db().query("INSERT INTO test_child (parent_id) VALUES (404)").run();
                        }
                        call.db()
                            .query("INSERT INTO test_notes (text) VALUES (?1)")
                            .bind_all(text == "duplicate" ? std::string("unique") : text)
                            .run();
                        return Reply(
                            json{{"note", {{"id", call.db().last_insert_id()}, {"text", text}}}});
                      },
                      {.auth = Auth::kNone,
                       .key = "clientNoteId",
                       .replay_check = [](const json& stored, const json&,
                                          const json& repeat) -> Checked<> {
                         if (stored["text"] == repeat["text"]) return {};
                         return std::unexpected(
                             ApiError::conflict("NOTE_KEY_REUSED", "Ключ уже использован"));
                       }});
                },
            .prepare =
                [](store::Db& db) {
                  db.exec(db.dialect().schema(
                      "CREATE TABLE test_notes (id INTEGER PRIMARY KEY, text TEXT UNIQUE)"));
                  db.exec("INSERT INTO test_notes (text) VALUES ('unique')");
                  db.exec(db.dialect().schema("CREATE TABLE test_parent (id INTEGER PRIMARY KEY)"));
                  db.exec(db.dialect().schema(
                      "CREATE TABLE test_child (parent_id INTEGER REFERENCES test_parent (id)"
                      " DEFERRABLE INITIALLY DEFERRED)"));
                },
            .options = {.write_group = limits},
            .publish =
                [this](const std::vector<StoredEvent>& events) {
                  std::lock_guard lock(mutex);
                  publishes.push_back(events.size());
                },
        }) {}

  std::function<HttpReply()> post(std::string key, std::string text) {
    return [this, key, text] {
      return server.request("POST", "/api/test/notes", {},
                            json{{"clientNoteId", key}, {"text", text}}.dump());
    };
  }
  std::vector<std::string> published_texts() {
    std::vector<std::string> texts;
    for (const StoredEvent& event : server.published()) texts.push_back(event.payload["text"]);
    return texts;
  }
  std::vector<std::string> stored_texts() {
    auto db = server.reader();
    auto query = db->query("SELECT text FROM test_notes WHERE text <> 'unique' ORDER BY id");
    std::vector<std::string> texts;
    while (query.next()) texts.push_back(query.row().get<std::string>("text"));
    return texts;
  }
};

TEST(GroupCommit, FailedWritesInAGroupAreUndoneAloneAndTheRestCommitInOrder) {
  NoteServer notes;
  WriterGate gate(notes.server.server());
  struct Case {
    const char* text;
    int status;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"розы", 200, nullptr},         {"refuse", 409, "NOTE_REFUSED"}, {"тюльпаны", 200, nullptr},
      {"duplicate", 500, "INTERNAL"}, {"throw", 500, "INTERNAL"},      {"пионы", 200, nullptr},
  };
  std::vector<std::future<HttpReply>> replies;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    replies.push_back(gate.queue(notes.post("k-" + std::to_string(i), cases[i].text)));
  }
  EXPECT_EQ(gate.open(), 200);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    HttpReply reply = replies[i].get();
    EXPECT_EQ(reply.status, cases[i].status) << reply.body;
    if (cases[i].code) {
      EXPECT_EQ(reply.json_body()["code"], cases[i].code);
    } else {
      EXPECT_EQ(reply.json_body()["note"]["text"], cases[i].text);
      EXPECT_EQ(reply.json_body()["replayed"], false);
    }
  }

  const std::vector<std::string> kept = {"розы", "тюльпаны", "пионы"};
  EXPECT_EQ(notes.stored_texts(), kept);
  EXPECT_EQ(notes.published_texts(), kept);
  // One commit, one publish, and the log's sequence follows the order the writes ran in.
  EXPECT_EQ(notes.publishes, std::vector<std::size_t>{3});
  auto published = notes.server.published();
  ASSERT_EQ(published.size(), 3u);
  EXPECT_LT(published[0].seq, published[1].seq);
  EXPECT_LT(published[1].seq, published[2].seq);
  auto db = notes.server.reader();
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM events"), 3);
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM idempotency"), 3);

  // A failed write left its key free.
  HttpReply retried = notes.post("k-1", "лилии")();
  EXPECT_EQ(retried.status, 200) << retried.body;
  EXPECT_EQ(retried.json_body()["replayed"], false);
}

TEST(GroupCommit, AFailedCommitAnswersTheWholeGroupWithAnErrorAndPublishesNothing) {
  NoteServer notes;
  std::vector<std::future<HttpReply>> replies;
  {
    WriterGate gate(notes.server.server());
    replies.push_back(gate.queue(notes.post("a", "розы")));
    replies.push_back(gate.queue(notes.post("b", "refuse")));
    replies.push_back(gate.queue(notes.post("c", "orphan")));
    replies.push_back(gate.queue(notes.post("d", "тюльпаны")));
    EXPECT_EQ(gate.open(), 500);
  }
  for (auto& reply : replies) {
    HttpReply r = reply.get();
    EXPECT_EQ(r.status, 500) << r.body;
    EXPECT_EQ(r.json_body()["code"], "INTERNAL");
  }
  EXPECT_TRUE(notes.stored_texts().empty());
  EXPECT_TRUE(notes.server.published().empty());
  auto db = notes.server.reader();
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM events"), 0);
  EXPECT_EQ(count(*db, "SELECT COUNT(*) AS n FROM idempotency"), 0);

  // The writer goes on, and the keys of the failed group are still free.
  HttpReply again = notes.post("a", "розы")();
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json_body()["replayed"], false);
  EXPECT_EQ(notes.stored_texts(), std::vector<std::string>{"розы"});
  EXPECT_EQ(notes.published_texts(), std::vector<std::string>{"розы"});
}

TEST(GroupCommit, RepeatsOfOneKeyInOneGroupWriteOnce) {
  NoteServer notes;
  WriterGate gate(notes.server.server());
  auto first = gate.queue(notes.post("same", "гвоздики"));
  auto repeat = gate.queue(notes.post("same", "гвоздики"));
  auto reused = gate.queue(notes.post("same", "ирисы"));
  gate.open();

  HttpReply a = first.get(), b = repeat.get(), c = reused.get();
  ASSERT_EQ(a.status, 200) << a.body;
  ASSERT_EQ(b.status, 200) << b.body;
  EXPECT_EQ(a.json_body()["replayed"], false);
  EXPECT_EQ(b.json_body()["replayed"], true);
  EXPECT_EQ(b.json_body()["note"], a.json_body()["note"]);
  EXPECT_EQ(c.status, 409);
  EXPECT_EQ(c.json_body()["code"], "NOTE_KEY_REUSED");
  EXPECT_EQ(notes.stored_texts(), std::vector<std::string>{"гвоздики"});
  EXPECT_EQ(notes.published_texts(), std::vector<std::string>{"гвоздики"});
}

TEST(GroupCommit, AGroupStopsAtItsLimitAndTheNextGroupCarriesOn) {
  struct Case {
    const char* name;
    GroupLimits limits;
    std::vector<std::size_t> publishes;  // events per group
  };
  const std::vector<std::string> texts = {"n1", "n2", "n3", "n4", "n5"};
  for (const Case& c : {
           // The gate and n1, then n2 with n3, then n4 with n5.
           Case{"two writes", {.max_jobs = 2, .max_work = 1min}, {1, 2, 2}},
           // No time for a second write: each alone (the gate publishes nothing).
           Case{"no time", {.max_jobs = 32, .max_work = 0us}, {1, 1, 1, 1, 1}},
       }) {
    SCOPED_TRACE(c.name);
    NoteServer notes(c.limits);
    WriterGate gate(notes.server.server());
    std::vector<std::future<HttpReply>> replies;
    for (const auto& text : texts) replies.push_back(gate.queue(notes.post(text, text)));
    gate.open();
    for (auto& reply : replies) EXPECT_EQ(reply.get().status, 200);

    EXPECT_EQ(notes.publishes, c.publishes);
    EXPECT_EQ(notes.published_texts(), texts);
    auto published = notes.server.published();
    for (std::size_t i = 1; i < published.size(); ++i) {
      EXPECT_LT(published[i - 1].seq, published[i].seq);
    }
  }
}

// The same through the real sale route: the refused sale in the middle moves
// no stock and takes no sale number; the others are sold and announced in order.
TEST(GroupCommit, ConcurrentSalesWithARefusalInTheMiddle) {
  SellingShop shop;
  const ShopIds& ids = shop.ids;
  shop.open_shift("till-a");
  shop.open_shift("till-b");
  const std::size_t before = shop.server.published().size();
  auto sell = [&](const std::string& key, double roses, const std::string& till) {
    return [&shop, &ids, key, roses, till] {
      auto total = static_cast<std::int64_t>(roses * 15000);
      return shop.call("POST", "/api/sales",
                       sale(key, {line(ids.rose, roses, 15000)}, {payment("cash", total)}, total),
                       till);
    };
  };
  std::vector<std::future<HttpReply>> replies;
  {
    WriterGate gate(shop.server.server());
    replies.push_back(gate.queue(sell("s-1", 2, "till-a")));
    replies.push_back(gate.queue(sell("s-2", 9, "till-b")));  // 8 left after s-1
    replies.push_back(gate.queue(sell("s-3", 3, "till-b")));
    gate.open();
  }
  HttpReply s1 = replies[0].get(), s2 = replies[1].get(), s3 = replies[2].get();
  ASSERT_EQ(s1.status, 200) << s1.body;
  ASSERT_EQ(s3.status, 200) << s3.body;
  EXPECT_EQ(s2.status, 409);
  EXPECT_EQ(s2.json_body()["code"], "INSUFFICIENT_STOCK");
  EXPECT_EQ(s1.json_body()["sale"]["number"], 1);
  EXPECT_EQ(s3.json_body()["sale"]["number"], 2);
  EXPECT_EQ(shop.stock(ids.rose), 5000);
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM sales"), 2);

  auto published = shop.server.published();
  std::vector<std::pair<std::string, std::string>> announced;
  for (std::size_t i = before; i < published.size(); ++i) {
    if (published[i].name == "sale:created") {
      announced.emplace_back(published[i].name, published[i].entity_id);
    }
    if (i > before) {
      EXPECT_LT(published[i - 1].seq, published[i].seq);
    }
  }
  EXPECT_EQ(announced, (std::vector<std::pair<std::string, std::string>>{
                           {"sale:created", s1.json_body()["sale"]["id"].dump()},
                           {"sale:created", s3.json_body()["sale"]["id"].dump()}}));
}

}  // namespace
}  // namespace verbix::backend::test
