// Browser-mode behaviour of the running binary: CORS, static UI, lifecycle.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/migrations.h"
#include "support/backend_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/test_store.h"

namespace verbix::backend::test {
namespace {

// Reads the column named `v` of the first row, so a query passed here must alias its result `AS v`
// and return at least one row.
template <class T>
T scalar(store::Db& db, const char* sql) {
  return db.query(sql).first([](store::Row row) { return row.get<T>("v"); }).value();
}

using nlohmann::json;
namespace fs = std::filesystem;

// A preflight carries no token itself, so it must be answered without one. Tills send their token
// in the Authorization header, which therefore has to be among the allowed headers, while the
// credentials header must stay absent.
TEST(BackendHttp, PreflightAndErrorsCarryCors) {
  verbix::test::TempDir dir;
  BackendProcess backend(dir / "shop.sqlite");
  HttpReply preflight = backend.request("OPTIONS", "/api/pos/session",
                                        {{"Origin", "app://localhost"},
                                         {"Access-Control-Request-Method", "POST"},
                                         {"Access-Control-Request-Headers", "authorization"}});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("access-control-allow-origin"), "app://localhost");
  EXPECT_EQ(preflight.header("access-control-allow-credentials"), "");
  EXPECT_NE(preflight.header("access-control-allow-headers").find("authorization"),
            std::string::npos);

  // Errors need the allow-origin header too: without it a browser hides the answer from the page,
  // and the UI could not read `code`.
  HttpReply missing = backend.get("/api/no/such/thing", {{"Origin", "http://localhost:5173"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(json::parse(missing.body), json({{"error", "Не найдено"}, {"code", "NOT_FOUND"}}));
  EXPECT_EQ(missing.header("access-control-allow-origin"), "http://localhost:5173");

  // A known path with the wrong method is told apart from an unknown path: 405 here, 404 above.
  HttpReply wrong_method = backend.request("DELETE", "/api/health");
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(json::parse(wrong_method.body)["code"], "METHOD_NOT_ALLOWED");
}

TEST(BackendHttp, ServesTheUiWithClientRoutesAndNoEscape) {
  verbix::test::TempDir dir;
  // The folders come first because an ofstream does not create them. Each stream is a temporary
  // that closes at the end of its statement, so the files are complete before the backend starts.
  // `outside.txt` lies right beside the UI folder, where one `..` would lead.
  fs::create_directories(dir / "ui" / "assets");
  std::ofstream(dir / "ui" / "index.html") << "<!doctype html><title>till</title>";
  std::ofstream(dir / "ui" / "assets" / "app.js") << "console.log(1)";
  std::ofstream(dir / "outside.txt") << "not for you";
  BackendProcess backend(dir / "shop.sqlite", {"--ui", (dir / "ui").string()});

  // No file has this path. The index page is served in its place so that the UI's own routing can
  // open the screen after a reload.
  HttpReply route = backend.get("/sales/receipt");
  EXPECT_EQ(route.status, 200);
  EXPECT_EQ(route.body, "<!doctype html><title>till</title>");
  EXPECT_EQ(route.header("content-type"), "text/html; charset=utf-8");

  HttpReply script = backend.get("/assets/app.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.body, "console.log(1)");
  EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");

  // HEAD reports the length GET would have, the 14 bytes of `console.log(1)`, but sends no body.
  HttpReply head = backend.request("HEAD", "/assets/app.js");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), "14");
  EXPECT_TRUE(head.body.empty());

  // The parent folder is tried plainly and percent-encoded. A missing script must also be a 404,
  // since the index page in its place would reach the browser as broken JavaScript.
  for (const char* path : {"/../outside.txt", "/%2e%2e/outside.txt", "/assets/missing.js"}) {
    SCOPED_TRACE(path);
    HttpReply refused = backend.get(path);
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(refused.body.find("not for you"), std::string::npos);
  }
  EXPECT_EQ(backend.request("POST", "/sales", {}, "x").status, 405);
  // API paths never fall back to the UI.
  EXPECT_EQ(backend.get("/api/sales-page").status, 404);
}

TEST(BackendHttp, OversizedOrMalformedRequestsGetAnAnswerAndTheServerGoesOn) {
  verbix::test::TempDir dir;
  BackendProcess backend(dir / "shop.sqlite");
  // Requests are written out byte by byte because they have to carry a header that is too long or
  // a length that is not a number.
  struct Case {
    std::string request;
    const char* status_line;
    const char* code;
  };
  for (const Case& c : {
           // The declared length alone is refused, before any of the body is read.
           Case{"GET /api/health HTTP/1.1\r\nHost: x\r\nOrigin: http://localhost:5173\r\n"
                "Content-Length: 34603008\r\n\r\n",
                "HTTP/1.1 413", "PAYLOAD_TOO_LARGE"},
           Case{"GET /api/health HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') +
                    "\r\n\r\n",
                "HTTP/1.1 431", "HEADERS_TOO_LARGE"},
           Case{"GET /api/health HTTP/1.1\r\nHost: x\r\nContent-Length: nope\r\n\r\n",
                "HTTP/1.1 400", "BAD_REQUEST"},
       }) {
    SCOPED_TRACE(c.status_line);
    std::string answer = backend.exchange_raw(c.request);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << answer.substr(0, 200);
    EXPECT_NE(answer.find(std::string("\"code\":\"") + c.code + "\""), std::string::npos) << answer;
    // Only the first case sends an Origin. Its refusal must still carry the CORS header, although
    // the request is turned down on its headers alone.
    if (c.request.find("Origin:") != std::string::npos) {
      EXPECT_NE(answer.find("Access-Control-Allow-Origin: http://localhost:5173"),
                std::string::npos)
          << answer;
    }
  }
  // A fresh request after the three refusals shows that none of them took the server down.
  EXPECT_EQ(backend.get("/api/health").status, 200);
}

TEST(BackendHttp, KeptAliveConnectionsServeRequestsInTurn) {
  verbix::test::TempDir dir;
  BackendProcess backend(dir / "shop.sqlite");
  // All three requests are sent at once on one connection, which HTTP/1.1 keeps open by default.
  // The last one asks to close it, and that ends the exchange. The 404 in the middle must not
  // break the connection.
  std::string answer = backend.exchange_raw(
      "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /api/nothing HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /api/health/live HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::size_t first = answer.find("HTTP/1.1 200 OK");
  std::size_t second = answer.find("HTTP/1.1 404 Not Found");
  // The first and third answers have the same status line, so this search starts from the second.
  // If the 404 is missing, `second` is npos and the LT check alone would still pass, which is why
  // npos is checked separately.
  std::size_t third = answer.find("HTTP/1.1 200 OK", second);
  EXPECT_LT(first, second) << answer;
  EXPECT_NE(second, std::string::npos) << answer;
  EXPECT_NE(third, std::string::npos) << answer;
}

TEST(BackendStartup, FailuresStopTheProcessWithAReason) {
  verbix::test::TempDir dir;
  {
    // A database written by a newer program.
    store::Db db(store_at(dir / "newer.sqlite"), store::Mode::kWriter);
    // The migrations table is made by hand with one version far above the real ones, and the scope
    // closes the store before the backend is pointed at it.
    db.exec(db.dialect().schema(
        "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT,"
        " applied_at TEXT); INSERT INTO schema_migrations VALUES (9999, 'x', '')"));
  }
  const std::string garbage = "this is not a database, but someone's notes\n";
  std::ofstream(dir / "notes.txt") << garbage;
  // This backend keeps its port taken for the whole test, which gives the "cannot bind" case an
  // address that is sure to be in use.
  BackendProcess running(dir / "shop.sqlite");
  std::string busy = "127.0.0.1:" + std::to_string(running.port());
  std::string db = store_at(dir / "other.sqlite").target;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* reason;
  };
  // Exit code 2 means the command line was refused, 1 that start-up itself failed. The database
  // cases listen on port 0, where the system picks a free port, so a taken port cannot be the
  // reason they fail.
  for (const Case& c : {
           Case{{"--db", db, "--frobnicate", "1"}, 2, "unknown option"},
           Case{{"--db", db, "--seed", "everything"}, 2, "--seed"},
           Case{{"--db", db, "--listen", "127.0.0.1"}, 2, "--listen"},
           Case{{"--db", db, "--listen", "nowhere:80"}, 2, "--listen"},
           Case{{"--db", db, "--listen", busy}, 1, "cannot bind"},
           Case{{"--db", store_at(dir / "newer.sqlite").target, "--listen", "127.0.0.1:0"},
                1,
                "newer"},
           Case{{"--db", (dir / "notes.txt").string(), "--listen", "127.0.0.1:0"},
                1,
                "not a database"},
       }) {
    // The trace shows the option pair that follows `--db`, so every case needs at least four
    // arguments.
    SCOPED_TRACE(c.args[2] + " " + c.args[3]);
    ExitResult result = run_backend_to_exit(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
    EXPECT_NE(result.output.find(c.reason), std::string::npos) << result.output;
    // A process that is going to fail must not announce that it is listening first.
    EXPECT_EQ(result.output.find("listening on"), std::string::npos) << result.output;
  }
  EXPECT_EQ(running.get("/api/health").status, 200);
  // A wrong `--db` path must leave the file as it was, so the notes are compared in full.
  std::ifstream notes(dir / "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), garbage);
}

TEST(BackendStartup, FoldersThatDoNotExistYetAreNotFatal) {
  verbix::test::TempDir dir;
  {
    store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kWriter);
    ASSERT_TRUE(store::migrate(db, store::shop_migrations()).has_value());
    // The update route is asked with a token, so a session is stored before the backend starts.
    insert_session(db, "t", std::chrono::system_clock::now() + std::chrono::hours(1));
  }
  BackendProcess backend(dir / "shop.sqlite",
                         {"--ui", (dir / "ui").string(), "--updates", (dir / "updates").string()});
  EXPECT_EQ(backend.get("/sales").status, 404);
  // 204 means there is no update to offer; a missing updates folder counts as that, not as an
  // error.
  EXPECT_EQ(backend
                .get("/api/pos/update/manifest?target=linux&arch=x86_64&currentVersion=1",
                     {{"Authorization", "Bearer t"}})
                .status,
            204);
  // The folder appears while the backend is running and is served without a restart, so the
  // absence of a UI at start-up must not be remembered.
  fs::create_directories(dir / "ui");
  std::ofstream(dir / "ui" / "index.html") << "<!doctype html>";
  EXPECT_EQ(backend.get("/sales").status, 200);
}

TEST(BackendHttp, SigtermExitsCleanlyAndLeavesTheDatabaseIntact) {
  verbix::test::TempDir dir;
  // Both rounds use the same store, so the second also starts on what the first signal left
  // behind.
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    BackendProcess backend(dir / "shop.sqlite", {"--seed", "demo"});
    EXPECT_EQ(backend.get("/api/health").status, 200);
    EXPECT_EQ(backend.stop(signal_number), 0);
  }
  store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kReader);
  if (!testing_postgres()) {
    // An SQLite file is the backend's own to keep whole; PostgreSQL's are the server's.
    EXPECT_EQ(scalar<std::string>(db, "SELECT integrity_check AS v FROM pragma_integrity_check"),
              "ok");
  }
  // Two starts with `--seed demo` must still leave one organisation: the second finds the shop and
  // does not seed it again.
  EXPECT_EQ(scalar<int>(db, "SELECT COUNT(*) AS v FROM organisations"), 1);
  EXPECT_GE(scalar<int>(db, "SELECT COUNT(*) AS v FROM schema_migrations"), 1);
}

}  // namespace
}  // namespace verbix::backend::test
