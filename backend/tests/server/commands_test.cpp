// Remote commands through a real server: who may issue them, what issuing
// does to the store before the till hears of it, and how the till, even one
// signed out by the command, polls and completes them.
#include <gtest/gtest.h>

#include "platform/services.h"
#include "routes/routes.h"
#include "store/sessions.h"
#include "support/shop_rows.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

// The token is the same plain name that was passed to sign_in, so bearer("till") sends
// "Authorization: Bearer till".
std::map<std::string, std::string> bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

// One branch with a register held by the till "till" and a free one; staff
// of each role with sessions of their own, the administrators with the right
// to manage registers; an administrator of another shop.
struct Shop {
  // Both ids stay 0 until the prepare step below fills them in, so a test may read them only after
  // its TestServer has been constructed.
  std::int64_t held = 0, free = 0;
  // The session behind the token "till"; tests compare its id and device_id with what the server
  // stored and published.
  Session till;
};

// The prepare step keeps a reference to the shop and writes into it, so each test declares its
// Shop before the server.
TestServer::Setup shop_server(Shop& shop) {
  return {.routes =
              [](Router& router) {
                add_sync_routes(router);
                add_command_routes(router);
              },
          .prepare =
              [&shop](store::Db& db) {
                // The close hooks of these tests write here, so counting the rows tells how many
                // closes were kept and whether a refused one was rolled back.
                db.exec(db.dialect().schema(
                    "CREATE TABLE test_shift_closes (register_id INTEGER NOT NULL)"));
                ShopRows rows(db);
                auto org = rows.organisation();
                auto branch = rows.branch(org);
                shop.held = rows.cash_register(branch);
                shop.free = rows.cash_register(branch);
                auto cashier = rows.user(org, "cashier");
                // The last argument ties the session to a register. The other sign-ins leave it
                // out, so this is the only till that occupies one, and shop.free has nobody to
                // notify.
                shop.till = rows.sign_in("till", org, cashier, branch, shop.held);
                // Owner, org_admin and admin get both rights. Manager and cashier below get only
                // pos.enabled, which leaves them without the one for settings.
                const json manages = {{"pos.enabled", true}, {"pos.nav.settings", true}};
                for (const char* role : {"owner", "org_admin", "admin"}) {
                  rows.sign_in(role, org, rows.user(org, role, manages), branch);
                }
                for (const char* role : {"manager", "cashier"}) {
                  rows.sign_in(role, org, rows.user(org, role, {{"pos.enabled", true}}), branch);
                }
                // An owner's device where a cashier has unlocked the till by PIN.
                auto owner = rows.user(org, "owner");
                rows.sign_in("owner-device-cashier", org, owner, branch);
                // Only user_id changes; account_id still names the owner. The 403 expected for
                // this token shows that sitting at an owner's device is not enough to issue a
                // command.
                db.query("UPDATE pos_sessions SET user_id = ?1 WHERE account_id = ?2")
                    .bind_all(cashier, owner)
                    .run();
                // A till that signed out by itself.
                auto gone = rows.sign_in("signed-out", org, cashier, branch);
                // The session ends here without any logout command, which is what sets it apart
                // from a till that was signed out remotely: this one gets 401 from the poll.
                store::end_device_sessions(db, gone.device_id, std::chrono::system_clock::now());
                auto foreign = rows.organisation();
                // This administrator has the same rights as the local ones, so the organisation is
                // the only reason left to refuse. The expected answer is 404, as if the register
                // did not exist.
                rows.sign_in("foreign-admin", foreign, rows.user(foreign, "admin", manages),
                             rows.branch(foreign));
              }};
}

// Returns the reply unchecked, because the tests use it for refusals as often as for successes.
HttpReply issue(TestServer& server, const std::string& token, std::int64_t register_id,
                const std::string& command) {
  return server.request("POST", "/api/admin/registers/" + std::to_string(register_id) + "/commands",
                        bearer(token), json{{"command", command}}.dump());
}

// The body names neither device nor register: which commands come back depends on the token alone.
HttpReply poll(TestServer& server, const std::string& token) {
  return server.request("POST", "/api/pos/commands/poll", bearer(token), "{}");
}

// The id is dumped straight into the path, so it has to be the JSON number from a reply: 7 gives
// ".../commands/7/complete", while a JSON string would bring its quotes along. An empty body
// reports success, and an "error" field reports a failure.
HttpReply complete(TestServer& server, const std::string& token, const json& id,
                   json body = json::object()) {
  return server.request("POST", "/api/pos/commands/" + id.dump() + "/complete", bearer(token),
                        body.dump());
}

// A shifts family stand-in: records the close in the same transaction.
void close_shifts_by_recording(TestServer& server) {
  // Assigning replaces whichever hook was set before. A test does this between requests, before
  // the first close_shift that relies on it.
  server.services().close_register_shift =
      [](Call& call, std::int64_t register_id) -> std::expected<void, ApiError> {
    call.db()
        .query("INSERT INTO test_shift_closes (register_id) VALUES (?1)")
        .bind_all(register_id)
        .run();
    // An empty expected means the close succeeded, so the command goes ahead.
    return {};
  };
}

// The query must name its result column n and yield a row, since value() throws on an empty
// result; a plain COUNT(*) gives exactly one row.
std::int64_t count(TestServer& server, const char* sql) {
  auto db = server.reader();
  return db->query(sql).first([](store::Row row) { return row.get<std::int64_t>("n"); }).value();
}

TEST(RemoteCommands, OnlyTheOrganisationsRegisterManagersIssueThem) {
  Shop shop;
  TestServer server(shop_server(shop));
  // Without a hook even the owner would be answered 409 SHIFT_CLOSE_UNAVAILABLE, and the role
  // check could not be told apart from that.
  close_shifts_by_recording(server);
  struct Case {
    std::string token;
    int status;
    const char* code;
  };
  // All cases aim at the same register with close_shift, which leaves the till signed in and can
  // therefore be repeated. A logout would free the register, and the second issuer would get
  // REGISTER_NOT_OCCUPIED instead of 200.
  for (const Case& c : {Case{"owner", 200, nullptr}, Case{"org_admin", 200, nullptr},
                        Case{"admin", 200, nullptr}, Case{"manager", 403, "POS_PERMISSION_DENIED"},
                        Case{"cashier", 403, "POS_PERMISSION_DENIED"},
                        Case{"owner-device-cashier", 403, "POS_PERMISSION_DENIED"},
                        Case{"foreign-admin", 404, "REGISTER_NOT_FOUND"},
                        Case{"signed-out", 401, "POS_SESSION_REQUIRED"}}) {
    SCOPED_TRACE(c.token);
    HttpReply reply = issue(server, c.token, shop.held, "close_shift");
    EXPECT_EQ(reply.status, c.status) << reply.body;
    // Successful cases carry a null code, because their reply has no error code to compare.
    if (c.code) {
      EXPECT_EQ(reply.json_body()["code"], c.code);
    }
  }
  // Of the eight attempts three were allowed (owner, org_admin, admin). Three closes and three
  // command rows mean that the five refusals wrote neither.
  EXPECT_EQ(count(server, "SELECT COUNT(*) AS n FROM test_shift_closes"), 3);
  EXPECT_EQ(count(server, "SELECT COUNT(*) AS n FROM pos_commands"), 3);

  // An unknown command name is refused with the offending field named in the reply.
  EXPECT_EQ(issue(server, "owner", shop.held, "reboot").json_body()["field"], "command");
  // The path is built by hand here, since issue() takes only a numeric register id.
  EXPECT_EQ(server
                .request("POST", "/api/admin/registers/abc/commands", bearer("owner"),
                         R"({"command":"logout"})")
                .status,
            400);
}

TEST(RemoteCommands, LogoutSignsTheTillOutFirstAndStillLetsItLearnWhy) {
  Shop shop;
  TestServer server(shop_server(shop));
  HttpReply issued = issue(server, "owner", shop.held, "logout");
  ASSERT_EQ(issued.status, 200) << issued.body;
  const json command = issued.json_body()["command"];
  EXPECT_EQ(command["command"], "logout");
  EXPECT_EQ(command["status"], "pending");
  // True because a till holds the register; the free register in the next test gives false.
  EXPECT_EQ(command["delivered"], true);

  // Before the till hears anything, its session and its register are gone.
  EXPECT_EQ(server.request("GET", "/api/sync/status", bearer("till")).status, 401);
  auto db = server.reader();
  // The lambda returns whether revoked_at is null, so false means the session was already revoked,
  // although the till has not polled yet.
  EXPECT_FALSE(db->query("SELECT revoked_at FROM pos_sessions WHERE id = ?1")
                   .bind_all(shop.till.id)
                   .first([](store::Row row) { return row.is_null("revoked_at"); })
                   .value());
  // The first logout released the register at once, so a second one finds no till to sign out.
  EXPECT_EQ(issue(server, "owner", shop.held, "logout").json_body()["code"],
            "REGISTER_NOT_OCCUPIED");

  // The nudge goes to that device only.
  auto published = server.published();
  // Exactly one event, although two logouts were requested: the refused second one published
  // nothing.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].name, "pos:commands:available");
  EXPECT_EQ(published[0].device_id, shop.till.device_id);
  EXPECT_EQ(published[0].payload["command"], "logout");

  // Its old token still reaches its commands, until it completes the logout.
  HttpReply polled = poll(server, "till");
  ASSERT_EQ(polled.status, 200) << polled.body;
  // The whole array is compared, so a poll entry holds the id and the command name and nothing
  // else.
  EXPECT_EQ(polled.json_body()["commands"],
            json::array({{{"id", command["id"]}, {"command", "logout"}}}));
  // Completing the logout uses up the old token's last access. From then on both poll and complete
  // answer 401, unlike close_shift, where a repeated completion still gets 200.
  EXPECT_EQ(complete(server, "till", command["id"]).status, 200);
  EXPECT_EQ(poll(server, "till").status, 401);
  EXPECT_EQ(complete(server, "till", command["id"]).status, 401);
  // A till that signed out by itself has no such way back.
  EXPECT_EQ(poll(server, "signed-out").status, 401);
}

TEST(RemoteCommands, CloseShiftClosesThroughTheShiftsHookInTheSameWrite) {
  Shop shop;
  TestServer server(shop_server(shop));
  // No hook has been set on this server yet, so the command is refused even though the owner may
  // issue it and the register is held.
  HttpReply unavailable = issue(server, "owner", shop.held, "close_shift");
  EXPECT_EQ(unavailable.status, 409);
  EXPECT_EQ(unavailable.json_body()["code"], "SHIFT_CLOSE_UNAVAILABLE");

  // This hook writes first and refuses afterwards, so its row can disappear only if the refusal
  // rolls the transaction back.
  server.services().close_register_shift = [](Call& call,
                                              std::int64_t) -> std::expected<void, ApiError> {
    call.db().exec("INSERT INTO test_shift_closes (register_id) VALUES (0)");
    return std::unexpected(ApiError::conflict("SHIFT_NOT_OPEN", "Открытой смены нет"));
  };
  HttpReply refused = issue(server, "owner", shop.held, "close_shift");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.json_body()["code"], "SHIFT_NOT_OPEN");
  // The hook did insert a row, so zero here proves the rollback. The command row and the event
  // must be missing as well, or a till would be told of a close that never happened.
  EXPECT_EQ(count(server, "SELECT COUNT(*) AS n FROM test_shift_closes"), 0);
  EXPECT_EQ(count(server, "SELECT COUNT(*) AS n FROM pos_commands"), 0);
  EXPECT_TRUE(server.published().empty());

  // Replaces the refusing hook, so the same request now succeeds on the same server.
  close_shifts_by_recording(server);
  HttpReply first = issue(server, "owner", shop.held, "close_shift");
  // The recording hook never refuses, so two closes in a row both go through and give the poll two
  // commands to order.
  HttpReply second = issue(server, "admin", shop.held, "close_shift");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(count(server, "SELECT COUNT(*) AS n FROM test_shift_closes"), 2);
  // A braced list of two numbers becomes a JSON array, so ids[0] is the owner's command and ids[1]
  // the administrator's.
  json ids = {first.json_body()["command"]["id"], second.json_body()["command"]["id"]};

  // Commands come in the order they were issued, and belong to the till's session.
  EXPECT_EQ(poll(server, "till").json_body()["commands"],
            json::array({{{"id", ids[0]}, {"command", "close_shift"}},
                         {{"id", ids[1]}, {"command", "close_shift"}}}));
  // This session belongs to the same branch but holds no register. It sees no commands, and
  // completing one that is not its own reads as not found.
  EXPECT_EQ(poll(server, "cashier").json_body()["commands"], json::array());
  EXPECT_EQ(complete(server, "cashier", ids[0]).json_body()["code"], "COMMAND_NOT_FOUND");
  EXPECT_EQ(complete(server, "till", 999999).status, 404);
  // The error text makes this command end as 'failed', while the next one, completed without an
  // error, ends as 'done'.
  EXPECT_EQ(complete(server, "till", ids[0], {{"error", "Не удалось показать"}}).status, 200);
  EXPECT_EQ(complete(server, "till", ids[1]).status, 200);
  // A late error for a command already done is answered 200 but must not be stored: the counts
  // below still find one failed row, with the first text, and one done row.
  EXPECT_EQ(complete(server, "till", ids[1], {{"error", "поздно"}}).status,
            200);  // changes nothing
  // A failed command leaves the queue just as a finished one does, so the till is not asked to run
  // it again.
  EXPECT_EQ(poll(server, "till").json_body()["commands"], json::array());
  EXPECT_EQ(count(server,
                  "SELECT COUNT(*) AS n FROM pos_commands WHERE status = 'failed'"
                  " AND error = 'Не удалось показать'"),
            1);
  EXPECT_EQ(count(server, "SELECT COUNT(*) AS n FROM pos_commands WHERE status = 'done'"), 1);

  // A register nobody holds still gets its shift closed; there is nobody to tell.
  HttpReply unheld = issue(server, "owner", shop.free, "close_shift");
  // With no till to complete it, the command is stored as done straight away instead of staying
  // pending.
  ASSERT_EQ(unheld.status, 200);
  EXPECT_EQ(unheld.json_body()["command"]["delivered"], false);
  EXPECT_EQ(unheld.json_body()["command"]["status"], "done");
  // Both events come from the two closes on the held register; the unheld one added none.
  EXPECT_EQ(server.published().size(), 2u);
}

}  // namespace
}  // namespace verbix::backend::test
