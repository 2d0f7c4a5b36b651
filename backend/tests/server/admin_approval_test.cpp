// Admin approval end to end: which actions need it, the password check that
// issues a token, and the rule that lets a protected write through once.
#include <gtest/gtest.h>

#include "common/try.h"
#include "routes/routes.h"
#include "rules/sign_in_throttle.h"
#include "support/shop_fixture.h"
#include "support/test_server.h"
#include "support/till.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// A protected write of the test's own: a refund note. "refuse" in the body
// makes the handler refuse after the rule has let it through; the discount key
// applies only to a note that gives one.
void add_refund_route(Router& router) {
  // The key field makes a repeated post a replay, and the approval list names the permissions that
  // may need an administrator. Both are settled around the handler, which itself only reads the
  // text and writes one row, so counting rows tells whether a request got through.
  router.post("/api/test/refunds",
              [](Call& call) -> Outcome {
                VERBIX_TRY(std::string text, call.body.text("text"));
                // This refusal comes from the handler, after the approval has passed, which lets a
                // test see what becomes of a token when the write it opened does not happen.
                if (text == "refuse")
                  return std::unexpected(ApiError::conflict("SHIFT_CLOSED", "Смена закрыта"));
                call.db().query("INSERT INTO test_refunds (text) VALUES (?1)").bind_all(text).run();
                return Reply(json{{"id", call.db().last_insert_id()}});
              },
              {.key = "clientRefundId",
               .approval = {"pos.sales.refund", "pos.sales.applyDiscount"},
               .approval_scope = [](std::string_view permission, const Call& call) {
                 // The refund permission always applies. The discount one applies only when the
                 // body has discount set to true; a body without the key counts as false.
                 return permission != "pos.sales.applyDiscount" ||
                        call.body.value().value("discount", false);
               }});
}

// Each test gets its own server and store with a cashier signed in at the first till. The usual
// path is to post a refund without a token, take the request hash from the refusal, trade it with
// an administrator's password for a token, and post the same body again with that token.
class AdminApprovalTest : public ::testing::Test {
 protected:
  AdminApprovalTest()
      : server({.routes =
                    [](Router& router) {
                      // The assignment replaces the whole router, so the test's own route has to
                      // be added after it.
                      router = shop_routes();
                      add_refund_route(router);
                    },
                .prepare =
                    [this](store::Db& db) {
                      // Runs while the server is being built and fills the fixture's shop, whose
                      // codes, logins and branch ids the constructor body then needs for signing
                      // in.
                      shop = make_shop(db);
                      db.exec(db.dialect().schema(
                          "CREATE TABLE test_refunds (id INTEGER PRIMARY KEY, text TEXT)"));
                    }}) {
    // The clock is set before the sign-in, so the session begins at the same moment from which the
    // tests count their minutes.
    server.set_now(start);
    cashier.open(shop.code, shop.cashier.login, shop.cashier.password, shop.centre_1,
                 shop.cashier.pin);
  }

  // The key tells one refund from another: the same key again is a repeat, a new key is a new
  // refund.
  static json refund(const std::string& key, const std::string& text = "возврат") {
    return {{"clientRefundId", key}, {"text", text}};
  }
  // The refusal of an unapproved refund, and a token for it.
  json refused(const Till& t, const json& body) {
    // The status is checked with EXPECT because the function returns a value. The caller gets the
    // refusal body, with the permissions asked for and the hash that a token must be tied to.
    HttpReply reply = t.post("/api/test/refunds", body);
    EXPECT_EQ(reply.status, 403) << reply.body;
    return reply.json_body();
  }
  // Asks for a token with local set to false. If the answer has none, the result is an empty
  // string, and the later write fails on it instead of this helper throwing.
  std::string approve(const Till& t, const json& permissions, const std::string& request_hash,
                      const std::string& password) {
    HttpReply reply = t.post("/api/pos/admin-approval/verify", {{"permissions", permissions},
                                                                {"local", false},
                                                                {"requestHash", request_hash},
                                                                {"password", password}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json_body().value("token", "");
  }
  HttpReply with_token(const Till& t, const json& body, const std::string& token) {
    // The token travels in a header and the body stays as it was, so the request hash that the
    // token was given for still matches.
    return t.post("/api/test/refunds", body, {{"X-Verbix-Admin-Approval", token}});
  }
  // Counts rows in the database itself, not in replies, so a write that was made but reported as
  // refused would still be noticed.
  int refunds() {
    return server.reader()
        ->query("SELECT COUNT(*) AS n FROM test_refunds")
        .first([](store::Row row) { return row.get<int>("n"); })
        .value();
  }

  const TimePoint start = *parse_iso8601("2026-03-02T09:00:00Z");
  // The order of these fields matters. Building the server runs the prepare step, which writes
  // into the shop, so the shop must be constructed first; the cashier's till needs the server's
  // port, so it comes last.
  Shop shop;
  TestServer server;
  Till cashier{server.port(), "till-1"};
};

TEST_F(AdminApprovalTest, CheckNamesWhatNeedsApprovalForTheEmployeeAtTheTill) {
  HttpReply reply = cashier.post(
      "/api/pos/admin-approval/check",
      {{"permissions", {"pos.sales.sell", "pos.sales.refund", "pos.sales.applyDiscount"}}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // Of the three permissions asked about, only the refund comes back: the cashier can sell and
  // give discounts without approval.
  EXPECT_EQ(reply.json_body()["permissions"], json::array({"pos.sales.refund"}));

  Till owner(server.port(), "till-2");
  owner.open(shop.code, shop.owner.login, shop.owner.password, shop.centre_2, shop.owner.pin);
  // The same question from the owner gives an empty array, not a missing field.
  EXPECT_EQ(owner.post("/api/pos/admin-approval/check", {{"permissions", {"pos.sales.refund"}}})
                .json_body()["permissions"],
            json::array());
}

TEST_F(AdminApprovalTest, OnlyAnAdministratorsPasswordIsAccepted) {
  // A refused write comes first because verification needs the hash of a real request.
  json refusal = refused(cashier, refund("r-1"));
  std::string hash = refusal["requestHash"];
  struct Case {
    std::string password;
    int status;
  };
  // The cashier's own password is correct for the cashier and still refused, and an
  // administrator's PIN does not stand in for the password. All three refusals share one message,
  // so the reply does not tell which case it was. The owner counts as an administrator here.
  for (const Case& c :
       {Case{shop.cashier.password, 422}, Case{"wrong-password", 422}, Case{shop.admin.pin, 422},
        Case{shop.admin.password, 200}, Case{shop.owner.password, 200}}) {
    SCOPED_TRACE(c.password);
    HttpReply reply = cashier.post(
        "/api/pos/admin-approval/verify",
        {{"permissions", {"pos.sales.refund"}}, {"requestHash", hash}, {"password", c.password}});
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.status == 422) {
      EXPECT_EQ(reply.json_body()["error"], "Неверный пароль администратора");
    }
  }
  // A local approval covers an action with no request to the server, so no hash is sent and the
  // whole reply is the approval, with no token in it.
  HttpReply local = cashier.post(
      "/api/pos/admin-approval/verify",
      {{"permissions", {"pos.app.close"}}, {"local", true}, {"password", shop.admin.password}});
  EXPECT_EQ(local.json_body(), (json{{"approved", true}}));
  // Neither the local flag nor a request hash is sent here, and the answer is 400, not the 422 of
  // a wrong password.
  EXPECT_EQ(cashier
                .post("/api/pos/admin-approval/verify",
                      {{"permissions", {"pos.sales.refund"}}, {"password", "abc"}})
                .status,
            400);
}

TEST_F(AdminApprovalTest, WrongAdministratorPasswordsAreThrottledForTheAccount) {
  // The hash is a placeholder, as these requests ask only whether the password is accepted and no
  // token is used afterwards.
  auto verify = [&](const Till& t, bool local, const std::string& password) {
    return t.post("/api/pos/admin-approval/verify", {{"permissions", {"pos.sales.refund"}},
                                                     {"local", local},
                                                     {"requestHash", "h"},
                                                     {"password", password}});
  };
  // A till asking only "may I" counts as much as one asking for a token.
  for (int i = 0; i < kPasswordPerAccount.capacity; ++i) {
    // Even turns are local and odd ones ask for a token, so the limit is reached only if both
    // kinds draw on the same allowance.
    EXPECT_EQ(verify(cashier, i % 2 == 0, "wrong-" + std::to_string(i)).status, 422);
  }
  // Even the right password is turned away now, so once the allowance is spent the throttle
  // decides and not the password.
  HttpReply throttled = verify(cashier, true, shop.admin.password);
  EXPECT_EQ(throttled.status, 429) << throttled.body;
  EXPECT_EQ(throttled.json_body()["code"], "TOO_MANY_ATTEMPTS");
  // The wait is given in seconds and agrees with the one minute by which the clock is moved below.
  EXPECT_EQ(throttled.json_body()["retryAfterSeconds"], 60);

  // Signing the same account in on another device does not start it afresh.
  Till other{server.port(), "till-2"};
  // The sign-in itself goes through: attempts at an administrator's password do not lock the
  // cashier out of the till. The wait follows the account to the new device.
  other.open(shop.code, shop.cashier.login, shop.cashier.password, shop.centre_2, shop.cashier.pin);
  EXPECT_EQ(verify(other, true, shop.admin.password).status, 429);

  server.set_now(start + 1min);
  // One minute after the last attempts, with the clock moved and nothing else reset, the right
  // password is accepted again.
  EXPECT_EQ(verify(other, true, shop.admin.password).status, 200);
}

TEST_F(AdminApprovalTest, AQueryThatIsNotUtf8IsABadRequest) {
  // The bytes FF and FE cannot occur in UTF-8. The body is a good one, so the 400 comes from the
  // query alone.
  HttpReply reply = cashier.post("/api/test/refunds?note=%FF%FE", refund("r-1"));
  EXPECT_EQ(reply.status, 400) << reply.body;
  EXPECT_EQ(reply.json_body()["code"], "VALIDATION_ERROR");
  EXPECT_EQ(refunds(), 0);
  // The same key sent with a clean query gets the ordinary approval refusal, so the bad request
  // left nothing behind that would count as a first attempt.
  EXPECT_EQ(refused(cashier, refund("r-1"))["code"], "ADMIN_APPROVAL_REQUIRED");
}

TEST_F(AdminApprovalTest, AGoodTokenLetsTheWriteThroughOnce) {
  json refusal = refused(cashier, refund("r-1"));
  EXPECT_EQ(refusal["code"], "ADMIN_APPROVAL_REQUIRED");
  EXPECT_EQ(refusal["permission"], "pos.sales.refund");
  // The discount permission is missing from the list because this note gives no discount; the
  // route's scope has dropped it.
  EXPECT_EQ(refusal["permissions"], json::array({"pos.sales.refund"}));
  EXPECT_EQ(refusal["requestHash"].get<std::string>().size(), 64u);
  EXPECT_EQ(refunds(), 0);

  std::string token =
      approve(cashier, {"pos.sales.refund"}, refusal["requestHash"], shop.admin.password);
  // The body is built anew with the same key and text, so it has the same hash as the refused one
  // and the token fits it.
  HttpReply passed = with_token(cashier, refund("r-1"), token);
  ASSERT_EQ(passed.status, 200) << passed.body;
  EXPECT_EQ(refunds(), 1);

  // The same request again is a replay: the first answer, nothing written, no approval asked.
  HttpReply replay = cashier.post("/api/test/refunds", refund("r-1"));
  EXPECT_EQ(replay.status, 200);
  EXPECT_EQ(replay.json_body()["replayed"], true);

  // The used token opens nothing else, not even the identical request.
  json second = refused(cashier, refund("r-2"));
  HttpReply reused = with_token(cashier, refund("r-2"), token);
  EXPECT_EQ(reused.status, 403);
  EXPECT_EQ(reused.json_body()["code"], "ADMIN_APPROVAL_REQUIRED");
  // The refusal carries the same hash as the one without a token, so a till can go straight on to
  // a new approval from this reply.
  EXPECT_EQ(reused.json_body()["requestHash"], second["requestHash"]);
  EXPECT_EQ(refunds(), 1);
}

TEST_F(AdminApprovalTest, TokensForAnotherSessionPermissionOrRequestAreRefused) {
  json body = refund("r-1");
  std::string hash = refused(cashier, body)["requestHash"];

  Till other(server.port(), "till-2");
  other.open(shop.code, shop.cashier.login, shop.cashier.password, shop.centre_2, shop.cashier.pin);
  // The hash depends on the request and not on who sends it, so in the first case below only the
  // session differs.
  ASSERT_EQ(refused(other, body)["requestHash"], hash);  // same request, another session

  struct Case {
    const char* what;
    // Kept as a function so that the token is issued inside the loop, after the clock is back at
    // the start. Tokens made up front would all share one moment.
    std::function<std::string()> token;
  };
  for (const Case& c : {
           Case{"another session's",
                [&] { return approve(other, {"pos.sales.refund"}, hash, shop.admin.password); }},
           Case{"other permissions'",
                [&] { return approve(cashier, {"pos.sales.sell"}, hash, shop.admin.password); }},
           Case{"another request's",
                [&] {
                  // Another key and another text give a different request. Its token is valid in
                  // itself but belongs to a hash that the body sent below does not have.
                  std::string other_hash = refused(cashier, refund("r-9", "другой"))["requestHash"];
                  return approve(cashier, {"pos.sales.refund"}, other_hash, shop.admin.password);
                }},
           Case{"an expired",
                [&] {
                  std::string token =
                      approve(cashier, {"pos.sales.refund"}, hash, shop.admin.password);
                  // The token is issued at the start and used exactly five minutes later, when it
                  // must already be refused, so the limit itself lies outside its life.
                  server.set_now(start + 5min);
                  return token;
                }},
           Case{"a made-up", [] { return std::string(64, 'a'); }},
       }) {
    SCOPED_TRACE(c.what);
    // The expired case leaves the clock five minutes ahead; without this reset the case after it
    // would run at the wrong time.
    server.set_now(start);
    std::string token = c.token();
    HttpReply reply = with_token(cashier, body, token);
    EXPECT_EQ(reply.status, 403) << reply.body;
    EXPECT_EQ(reply.json_body()["code"], "ADMIN_APPROVAL_REQUIRED");
    // The text must say that the approval is not valid, which tells a rejected token from one that
    // was never sent.
    EXPECT_NE(reply.json_body()["error"].get<std::string>().find("недействительно"),
              std::string::npos);
  }
  EXPECT_EQ(refunds(), 0);

  // A token the other session got for itself works there, once.
  server.set_now(start);
  // The hash was read at the cashier's till, but it is the same for this request, so the other
  // session can get its own token with it.
  std::string own = approve(other, {"pos.sales.refund"}, hash, shop.admin.password);
  EXPECT_EQ(with_token(other, body, own).status, 200);
  EXPECT_EQ(refunds(), 1);
}

TEST_F(AdminApprovalTest, ARefusedWriteLeavesTheTokenUnused) {
  // The text makes the handler answer with a conflict once the token has been accepted.
  json body = refund("r-1", "refuse");
  std::string token = approve(cashier, {"pos.sales.refund"}, refused(cashier, body)["requestHash"],
                              shop.admin.password);
  // A 409 here and again below shows that the token is used up only together with a write that
  // succeeds. Had the first try spent it, the second would answer 403.
  EXPECT_EQ(with_token(cashier, body, token).status, 409);
  EXPECT_EQ(with_token(cashier, body, token).status, 409);  // still valid: nothing happened
}

TEST_F(AdminApprovalTest, EmployeesWhoNeedNoApprovalAreNotAsked) {
  Till admin(server.port(), "till-2");
  admin.open(shop.code, shop.admin.login, shop.admin.password, shop.centre_2, shop.admin.pin);
  // The administrator posts the same kind of note that stops the cashier, with no token, and it
  // goes straight through.
  EXPECT_EQ(admin.post("/api/test/refunds", refund("a-1")).status, 200);

  // The account's approval list counts like the map's "approval." keys.
  {
    // A second connection changes the account while the server is running and the administrator is
    // signed in. The block closes it before the next request, which must already follow the new
    // list.
    store::Db db(server.db_file(), store::Mode::kWriter);
    // Values are bound by number, not by place in the text: the id goes to ?1 though ?2 stands
    // first.
    db.query("UPDATE users SET admin_approval_permissions = ?2 WHERE id = ?1")
        .bind_all(shop.admin.id, json::array({"pos.sales.applyDiscount"}))
        .run();
  }
  json discounted = refund("a-2");
  // Setting discount brings the discount permission into scope. Only that one is named in the
  // refusal, since the administrator may still refund without asking.
  discounted["discount"] = true;
  json refusal = refused(admin, discounted);
  EXPECT_EQ(refusal["permissions"], json::array({"pos.sales.applyDiscount"}));
  // The same employee is not asked for a note that gives no discount.
  EXPECT_EQ(admin.post("/api/test/refunds", refund("a-3")).status, 200);
  // The session shows the account's list merged into the permission map, under a key with the
  // "approval." prefix.
  EXPECT_EQ(admin.get("/api/pos/session")
                .json_body()["session"]["user"]["permissions"]["approval.pos.sales.applyDiscount"],
            true);
}

}  // namespace
}  // namespace verbix::backend::test
