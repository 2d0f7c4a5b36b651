/*
 * Runs a real server inside the test process on a store file of its own, and lets the test shape
 * it through the Setup callbacks. Construction goes in a fixed order: migrate, prepare the rows,
 * add the routes, listen, call `started`, then serve. The writer connection moves into the server
 * on the way, so a test looks at the store through reader() afterwards. Published events are
 * recorded under a mutex and handed out as copies. insert_session supplies the signed-in cashier
 * that most requests need.
 */
#include "support/test_server.h"

#include <set>
#include <stdexcept>

#include "platform/permissions.h"
#include "store/migrations.h"
#include "store/sessions.h"
#include "support/test_store.h"

namespace verbix::backend::test {

TestServer::TestServer(Setup setup)
    : db_file_(store_at(dir_ / "shop.sqlite")), now_(std::chrono::system_clock::now()) {
  auto writer = std::make_unique<store::Db>(db_file_, store::Mode::kWriter);
  auto migrated = store::migrate(*writer, store::shop_migrations());
  if (!migrated) throw std::runtime_error("migrations: " + migrated.error());
  // Runs after the migrations, so the callback finds the tables in place, and before the writer is
  // given away below.
  if (setup.prepare) setup.prepare(*writer);
  if (setup.routes) setup.routes(router_);

  Platform platform{.router = &router_,
                    .services = &services_,
                    .resolve_session = resolve_session,
                    .clock = [this] { return now_.load(); },
                    .publish =
                        [this, also = setup.publish](const std::vector<StoredEvent>& events) {
                          {
                            std::lock_guard lock(published_mutex_);
                            published_.insert(published_.end(), events.begin(), events.end());
                          }
                          if (also) also(events);
                        }};
  auto listening = Server::listen(setup.options, db_file_, std::move(writer), platform);
  if (!listening) throw std::runtime_error("server: " + listening.error());
  server_ = std::move(*listening);
  // The server is already listening but not yet serving at this point.
  if (setup.started) setup.started(*server_, db_file_);
  server_->serve();
}

TestServer::~TestServer() {
  // The server goes first because it holds pointers to the router and services, and its callbacks
  // use this object.
  server_.reset();
}

std::unique_ptr<store::Db> TestServer::reader() const {
  return std::make_unique<store::Db>(db_file_, store::Mode::kReader);
}

std::vector<StoredEvent> TestServer::published() const {
  std::lock_guard lock(published_mutex_);
  return published_;
}

// Each call builds a whole chain of its own: organisation, branch, register, cashier, device and
// session. Two tokens therefore give tills that share no rows.
Session insert_session(store::Db& db, const std::string& token, TimePoint expires_at) {
  // Binds the values in order to ?1, ?2 and so on, and returns the new row's id before a later
  // insert can replace it.
  auto one = [&](const char* sql, auto... values) {
    db.query(sql).bind_all(values...).run();
    return db.last_insert_id();
  };
  std::string now = iso8601(std::chrono::system_clock::now());
  // The code is "T" and a number from 0 to 99999 taken from the token's hash, so the same token
  // gives the same code within a run.
  auto organisation = one("INSERT INTO organisations (code, name) VALUES (?1, 'Тест')",
                          "T" + std::to_string(std::hash<std::string>{}(token) % 100000));
  auto branch =
      one("INSERT INTO branches (organisation_id, name) VALUES (?1, 'Филиал')", organisation);
  auto reg = one("INSERT INTO registers (branch_id, name) VALUES (?1, 'Касса')", branch);
  // A cashier with every right the routes ask for, in the register's branch (the
  // tests that refuse a right or a branch make their own staff); prices and
  // discounts of a sale's lines stay the shop's, as the sale tests expect.
  const std::set<std::string_view> kept = {"pos.sales.changePrice", "pos.receipt.changePrice",
                                           "pos.sales.applyDiscount", "pos.receipt.discount",
                                           "pos.discount.manual"};
  json rights = json::object();
  for (std::string_view key : pos_permission_keys()) {
    // The kept keys are left out of the object altogether, not stored as false.
    if (!kept.contains(key)) rights[std::string(key)] = true;
  }
  auto account =
      one("INSERT INTO users (organisation_id, login, full_name, role, password_hash, permissions)"
          " VALUES (?1, ?2, 'Кассир', 'cashier', '-', ?3)",
          organisation, "login-" + token, rights.dump());
  // The returned id is ignored, as nothing refers to this row.
  one("INSERT INTO user_branches (user_id, branch_id) VALUES (?1, ?2)", account, branch);
  auto device =
      one("INSERT INTO devices (organisation_id, device_key, created_at) VALUES (?1, ?2, ?3)",
          organisation, "device-" + token, now);
  auto id =
      one("INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
          " register_id, token_hash, created_at, expires_at) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, "
          "?7, ?8)",
          organisation, device, account, branch, reg, store::token_hash(token), now,
          iso8601(expires_at));
  return Session{.id = id,
                 .organisation_id = organisation,
                 .device_id = device,
                 .account_id = account,
                 .user_id = account,
                 .branch_id = branch,
                 .register_id = reg};
}

}  // namespace verbix::backend::test
