// The backend's server inside the test process: a fresh migrated store (a file
// in a temporary folder, or a database of its own: support/test_store.h), a free loopback port, the
// routes the test gives, a clock the test sets, and every event the server publishes, recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/server.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace verbix::backend::test {

class TestServer {
 public:
  struct Setup {
    std::function<void(Router&)> routes;
    // Runs on the migrated writer before the server starts (test tables, rows).
    std::function<void(store::Db&)> prepare;
    ServerOptions options;
    // Also receives the published events (after they are recorded).
    EventSink publish;
    // Runs once the server listens, before it accepts (a module attaching itself).
    std::function<void(Server&, const store::Location& db_file)> started;
  };
  explicit TestServer(Setup setup);
  ~TestServer();

  std::uint16_t port() const { return server_->endpoint().port(); }
  Server& server() { return *server_; }
  const store::Location& db_file() const { return db_file_; }
  // A read-only connection of the test's own.
  std::unique_ptr<store::Db> reader() const;

  HttpReply request(const std::string& method, const std::string& target,
                    std::map<std::string, std::string> headers = {}, const std::string& body = {}) {
    return http_request(port(), method, target, std::move(headers), body);
  }

  void set_now(TimePoint now) { now_.store(now); }
  // The hooks and settings handlers reach; set them before the first request.
  Services& services() { return services_; }
  std::vector<StoredEvent> published() const;

 private:
  verbix::test::TempDir dir_;
  store::Location db_file_;
  Router router_;
  Services services_;
  std::atomic<TimePoint> now_;
  mutable std::mutex published_mutex_;
  std::vector<StoredEvent> published_;
  std::unique_ptr<Server> server_;
};

// Inserts a device and a live session for `token` (organisation, branch and
// register created as needed), signed in by a cashier with every right at the
// till in that branch; returns the session.
Session insert_session(store::Db& db, const std::string& token, TimePoint expires_at);

}  // namespace verbix::backend::test
