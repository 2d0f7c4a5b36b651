/*
 * Creates signed-in tills as database rows and wraps them, with the printing routes, into a setup
 * for the test server. The caller's Shop is filled only when the setup's prepare step runs, so its
 * sessions are of use only after that. The token given to a till on creation is the same string a
 * test later passes to as_till. The JSON builders supply the bodies for such requests.
 */
#include "support/printing_tills.h"

#include "routes/routes.h"
#include "store/sessions.h"

namespace verbix::backend::test {

// Starts from a copy of `like` and replaces the session, device and register ids, so organisation,
// branch, account and user stay shared. The register is new on each call, also when `same_device`
// is given.
Session add_till(store::Db& db, const Session& like, const std::string& token,
                 const std::string& device_name, std::optional<std::int64_t> same_device) {
  TimePoint at = std::chrono::system_clock::now();
  std::string now = iso8601(at);
  std::string until = iso8601(at + std::chrono::hours(24 * 365));
  std::int64_t device = 0;
  if (same_device) {
    device = *same_device;
  } else {
    db.query(
          "INSERT INTO devices (organisation_id, device_key, name, platform, device_type,"
          " created_at) VALUES (?1, ?2, ?3, 'win32', 'desktop', ?4)")
        .bind_all(like.organisation_id, "device-" + token, device_name, now)
        .run();
    // Read straight after the insert, because the register and session inserts below each change
    // the last id.
    device = db.last_insert_id();
  }
  // A live session holds a register of its own.
  db.query("INSERT INTO registers (branch_id, name) VALUES (?1, ?2)")
      .bind_all(like.branch_id, "Касса " + token)
      .run();
  const std::int64_t register_id = db.last_insert_id();
  // ?3 is used twice: the account and the user of the session are the same person.
  db.query(
        "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
        " register_id, token_hash, created_at, expires_at)"
        " VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind_all(like.organisation_id, device, like.account_id, like.branch_id, register_id,
                store::token_hash(token), now, until)
      .run();
  Session session = like;
  session.id = db.last_insert_id();
  session.device_id = device;
  session.register_id = register_id;
  return session;
}

TestServer::Setup printing_server(Shop& shop, std::function<void(Router&)> more) {
  return {.routes =
              [more](Router& router) {
                add_receipt_settings_routes(router);
                add_print_target_routes(router);
                add_print_job_routes(router);
                add_print_agent_routes(router);
                if (more) more(router);
              },
          .prepare =
              [&shop](store::Db& db) {
                auto until = std::chrono::system_clock::now() + std::chrono::hours(24 * 365);
                shop.browser = insert_session(db, "browser", until);
                shop.desk = add_till(db, shop.browser, "desk", "Касса у окна");
                // Needs the device id from the line above it. The empty name goes unused, since no
                // device row is inserted here.
                shop.desk_again = add_till(db, shop.browser, "desk-again", "", shop.desk.device_id);
                shop.desk_b = add_till(db, shop.browser, "desk-b", "Касса в зале");
                // insert_session makes a new organisation, which is what separates this till from
                // those derived from the browser's session.
                shop.stranger = insert_session(db, "stranger", until);
              }};
}

HttpReply as_till(TestServer& server, const std::string& token, const std::string& method,
                  const std::string& target, const json& body) {
  // `body` defaults to an empty object, which would be sent as "{}", so GET passes an empty string
  // instead.
  return server.request(method, target, {{"Authorization", "Bearer " + token}},
                        method == "GET" ? std::string() : body.dump());
}

json heartbeat_body(int paper_width_mm) {
  return {{"agentVersion", "verbix-print-agent/3"},
          {"protocolVersion", 1},
          {"capabilities",
           {{"receiptHtml", true},
            {"exactDeviceRouting", true},
            {"uncertainOutcomeReview", true},
            {"backgroundPrinting", true},
            {"receiptProfileVersion", 2},
            {"receiptPaperWidthMm", paper_width_mm},
            {"receiptCopies", 1},
            {"receiptPrinterConfigured", true}}}};
}

json precheck_body(const std::string& key, std::int64_t target) {
  // The target id travels as a string, so 7 becomes "7". The total agrees with the single line: 3
  // x 15000 = 45000.
  return {
      {"clientRequestId", key},
      {"targetDeviceId", std::to_string(target)},
      {"sale",
       {{"id", "PRE-1767225600000"},
        {"items", json::array({{{"id", "l1"}, {"name", "Роза"}, {"qty", 3}, {"price", 15000}}})},
        {"total", 45000},
        {"paymentMethod", "cash"}}}};
}

}  // namespace verbix::backend::test
