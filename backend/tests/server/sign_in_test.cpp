// Signing a till in, its session, PIN sign-in with its lockout, lock and
// sign-out, through the real routes, a real store and real sockets.
#include <gtest/gtest.h>

#include "routes/routes.h"
#include "rules/pin_check.h"
#include "rules/sign_in_throttle.h"
#include "store/secrets.h"
#include "store/sessions.h"
#include "support/shop_fixture.h"
#include "support/test_server.h"
#include "support/till.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture object for each test, so every test starts with its own server,
// its own shop rows and a clock set to the same instant. Nothing a test locks, disables or
// throttles carries over to the next one.
class SignInTest : public ::testing::Test {
 protected:
  // The prepare callback writes into shop through the captured this, so shop has to be constructed
  // before server is. The members below are declared in that order, and C++ initialises them in
  // declaration order whatever this list says. Moving server above shop would let the callback
  // assign to an object that does not exist yet.
  SignInTest()
      : server({.routes = [](Router& router) { router = shop_routes(); },
                .prepare = [this](store::Db& db) { shop = make_shop(db); }}) {
    // From here on time moves only when a test calls set_now, which is why expiry and lockout
    // times can be compared for exact equality.
    server.set_now(start);
  }

  // The default name matters: two plain till() calls stand for the same device, each with a
  // session of its own. Tests that need a second device must pass another name.
  Till till(const std::string& device = "device-a") { return Till(server.port(), device); }
  // A till signed in as the cashier and bound to the centre's first register, PIN not yet typed.
  Till bound_till() {
    // Sign-in comes first because the claim is made under the session it opens. The checks are
    // EXPECT rather than ASSERT because ASSERT only works in functions returning void, so a
    // failure here is reported but the caller still gets the till.
    Till t = till();
    EXPECT_EQ(t.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
    EXPECT_EQ(t.post(claim_path(shop.centre_1)).status, 200);
    return t;
  }
  static std::string claim_path(std::int64_t id) {
    return "/api/pos/registers/" + std::to_string(id) + "/claim";
  }
  // Names the first register whatever the till is bound to, so it fits tills claimed on centre_1;
  // tests on another register post the PIN themselves. The register id goes as a string and the
  // branch id as it is held in shop. The body is returned even when the status is not the expected
  // one, so callers can go on to read error fields from it.
  json pin(const Till& t, const std::string& digits, int status) {
    HttpReply reply = t.post("/api/pos/auth/pin", {{"pin", digits},
                                                   {"registerId", std::to_string(shop.centre_1)},
                                                   {"branchId", shop.centre}});
    EXPECT_EQ(reply.status, status) << reply.body;
    return reply.json_body();
  }

  // Every expected time in these tests is written as an offset from this value. The optional is
  // dereferenced unchecked, so the literal has to stay parseable.
  const TimePoint start = *parse_iso8601("2026-03-02T09:00:00Z");
  Shop shop;
  // Declared last so that it is built after shop and destroyed before it.
  TestServer server;
};

TEST_F(SignInTest, SignInAnswersATokenAndALockedSessionWithoutARegister) {
  Till t = till();
  HttpReply reply = t.login(shop.code, shop.cashier.login, shop.cashier.password);
  ASSERT_EQ(reply.status, 200) << reply.body;
  json body = reply.json_body();
  EXPECT_EQ(body["token"].get<std::string>().size(), 64u);
  const json& session = body["session"];
  EXPECT_EQ(body["expiresAt"], session["expiresAt"]);
  // The lifetime is counted from the server's set clock, not from the machine's.
  EXPECT_EQ(session["expiresAt"], iso8601(start + store::kSessionLifetime));
  EXPECT_TRUE(session["posSessionId"].is_string());
  EXPECT_EQ(session["user"]["login"], "kassir");
  EXPECT_EQ(session["user"]["roleKey"], "cashier");
  EXPECT_EQ(session["user"]["adminApprovalPermissions"], json::array({"pos.sales.refund"}));
  // A password alone leaves the till locked from the moment of sign-in; it takes a PIN to clear
  // lockedAt.
  EXPECT_EQ(session["device"]["lockedAt"], iso8601(start));
  EXPECT_TRUE(session["branch"].is_null());
  EXPECT_TRUE(session["register"].is_null());
  EXPECT_EQ(session["organization"]["orgCode"], shop.code);
  EXPECT_EQ(session["systemBehavior"]["requireSellerForSale"], true);
  EXPECT_EQ(session["systemBehavior"]["printReceiptAfterSale"], true);

  // The token is stored only as a hash.
  auto db = server.reader();
  // Looks for the raw token in the hash column and expects no match. The count comes back as an
  // optional, and an empty one would not equal 0, so a query without a row fails the check too.
  EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM pos_sessions WHERE token_hash = ?1")
                .bind_all(t.token())
                .first([](store::Row row) { return row.get<int>("n"); }),
            0);
}

TEST_F(SignInTest, WrongCredentialsAreRefusedWithTheTextTheTillRecognises) {
  struct Case {
    std::string org, login, password;
    int status;
    const char* code;
  };
  // A dismissed account with its right password, an unknown organisation and a PIN typed as
  // password all get the same 401 as a wrong password. Only the stockman, whose password is
  // accepted, learns that his role is the obstacle, through 403. An empty login is turned down as
  // malformed with 400. The clock stands still here, so cases added with wrong passwords pile up
  // in the throttle budgets and could turn a 401 into 429.
  for (const Case& c : {
           Case{shop.code, shop.cashier.login, "wrong", 401, "INVALID_CREDENTIALS"},
           Case{shop.code, "nobody", "pw-nobody", 401, "INVALID_CREDENTIALS"},
           Case{"999999", shop.cashier.login, shop.cashier.password, 401, "INVALID_CREDENTIALS"},
           Case{shop.code, shop.former.login, shop.former.password, 401, "INVALID_CREDENTIALS"},
           Case{shop.code, shop.cashier.login, shop.cashier.pin, 401, "INVALID_CREDENTIALS"},
           Case{shop.code, shop.stockman.login, shop.stockman.password, 403, "POS_ACCESS_DENIED"},
           Case{shop.code, "", "x", 400, "VALIDATION_ERROR"},
       }) {
    SCOPED_TRACE(c.org + " " + c.login + " " + c.password);
    Till t = till();
    HttpReply reply = t.login(c.org, c.login, c.password);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.json_body()["code"], c.code);
    // Only the 401 answers have to carry this phrase; the 400 and 403 cases are told apart by
    // their code alone.
    if (c.status == 401) {
      EXPECT_NE(reply.json_body()["error"].get<std::string>().find("invalid credentials"),
                std::string::npos);
    }
  }
}

TEST_F(SignInTest, SessionsExpireUnlessUsedAndEndAtSignOut) {
  Till t = till();
  ASSERT_EQ(t.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
  EXPECT_EQ(t.get("/api/pos/session").status, 200);

  // A write 13 days in moves the end 14 days past it.
  server.set_now(start + 24h * 13);
  ASSERT_EQ(t.post("/api/pos/auth/lock").status, 200);
  // Day 20 is past the first end on day 14, so the session is alive only because of the lock on
  // day 13. Reading does not extend it: the end stays at 13 + 14 = day 27 and does not move to day
  // 34.
  server.set_now(start + 24h * 20);
  HttpReply alive = t.get("/api/pos/session");
  ASSERT_EQ(alive.status, 200) << alive.body;
  EXPECT_EQ(alive.json_body()["session"]["expiresAt"], iso8601(start + 24h * 27));

  // The end itself is already outside the session: at exactly day 27 the answer is expired.
  server.set_now(start + 24h * 27);
  for (const char* path : {"/api/pos/session", "/api/pos/accounts", "/api/branches"}) {
    SCOPED_TRACE(path);
    HttpReply expired = t.get(path);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json_body()["code"], "POS_SESSION_EXPIRED");
  }

  // An expired session does not stand in the way of a new sign-in on the same till. After the
  // sign-out below the code is POS_SESSION_REQUIRED, which differs from the one for a session that
  // ran out.
  server.set_now(start + 24h * 30);
  ASSERT_EQ(t.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
  ASSERT_EQ(t.post("/api/pos/auth/logout").status, 200);
  HttpReply after = t.get("/api/pos/session");
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.json_body()["code"], "POS_SESSION_REQUIRED");
}

TEST_F(SignInTest, ASignInReplacesTheDevicesEarlierSession) {
  Till first = till();
  ASSERT_EQ(first.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
  // Same default device as the first till but another account, so it is the device and not the
  // user that decides which session is replaced.
  Till second = till();
  ASSERT_EQ(second.login(shop.code, shop.admin.login, shop.admin.password).status, 200);
  EXPECT_EQ(first.get("/api/pos/session").json_body()["code"], "POS_SESSION_REQUIRED");
  EXPECT_EQ(second.get("/api/pos/session").status, 200);
}

TEST_F(SignInTest, ADisabledAccountEndsItsSessionsWith403) {
  Till t = till();
  ASSERT_EQ(t.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
  {
    // Changes the row behind the server's back and leaves the session row alone, so the 403 can
    // only come from looking at the account again on the next request. The block closes this
    // writer connection before that request is sent.
    store::Db db(server.db_file(), store::Mode::kWriter);
    db.query("UPDATE users SET active = 0 WHERE id = ?1").bind_all(shop.cashier.id).run();
  }
  HttpReply reply = t.get("/api/pos/session");
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(reply.json_body()["code"], "POS_ACCESS_DENIED");
}

TEST_F(SignInTest, PinOpensTheTillForItsEmployeeAndLockClearsHim) {
  Till t = till();
  ASSERT_EQ(t.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
  // The body already names a register, yet the answer is 409: what counts is the register claimed
  // by the session, not the one in the request.
  json early = pin(t, shop.cashier.pin, 409);
  EXPECT_NE(early["error"].get<std::string>().find("choose branch and register before PIN login"),
            std::string::npos);
  ASSERT_EQ(t.post(claim_path(shop.centre_1)).status, 200);

  // The admin (centre and south) opens the cashier's till with his own PIN.
  json opened = pin(t, shop.admin.pin, 200)["session"];
  // The session was opened with the cashier's password, but the user it reports is now the owner
  // of the PIN.
  EXPECT_EQ(opened["user"]["login"], "admin");
  EXPECT_TRUE(opened["device"]["lockedAt"].is_null());
  EXPECT_EQ(opened["register"]["id"], shop.centre_1);
  EXPECT_EQ(opened["branch"]["id"], shop.centre);

  json locked = t.post("/api/pos/auth/lock").json_body()["session"];
  EXPECT_EQ(locked["user"]["login"], "kassir");  // the one who signed the device in
  EXPECT_EQ(locked["device"]["lockedAt"], iso8601(start));
  EXPECT_EQ(locked["register"]["id"], shop.centre_1);  // a lock keeps the register
  // The lock's answer and a later read must agree in full, which shows the lock was stored and not
  // merely reported.
  EXPECT_EQ(t.get("/api/pos/session").json_body()["session"], locked);

  EXPECT_EQ(pin(t, shop.cashier.pin, 200)["session"]["user"]["login"], "kassir");
}

TEST_F(SignInTest, PinRefusalsNeverSignTheTillOut) {
  Till t = bound_till();
  struct Case {
    std::string pin;
    int status;
    const char* code;
  };
  // A dismissed employee's PIN looks like an unknown one. The three 403 PINs belong to known
  // employees and do not count as wrong tries: otherwise the former employee's PIN, fifth in the
  // list, would be the fifth wrong one and get 423 instead of 422.
  for (const Case& c :
       {Case{"0000", 422, "INVALID_PIN"}, Case{shop.florist.pin, 403, "PIN_BRANCH_ACCESS_DENIED"},
        Case{shop.newcomer.pin, 403, "PIN_BRANCH_ACCESS_DENIED"},
        Case{shop.stockman.pin, 403, "POS_ACCESS_DENIED"},
        Case{shop.former.pin, 422, "INVALID_PIN"}, Case{"123", 400, "VALIDATION_ERROR"},
        Case{"12a4", 400, "VALIDATION_ERROR"}}) {
    SCOPED_TRACE(c.pin);
    EXPECT_EQ(pin(t, c.pin, c.status)["code"], c.code);
  }
  // The PIN is right, but the request names a register other than the one this till has claimed,
  // so it is a conflict and not a wrong PIN.
  HttpReply other_register =
      t.post("/api/pos/auth/pin", {{"pin", shop.cashier.pin}, {"registerId", shop.centre_2}});
  EXPECT_EQ(other_register.status, 409);
  EXPECT_EQ(t.get("/api/pos/session").status, 200);
  EXPECT_EQ(pin(t, shop.cashier.pin, 200)["session"]["user"]["login"], "kassir");
}

TEST_F(SignInTest, FiveWrongPinsCloseEntryForFiveMinutes) {
  Till t = bound_till();
  // The first four wrong PINs answer 422 with 4, 3, 2 and 1 tries left; the fifth, below, gets 423
  // and closes entry.
  for (int left = 4; left >= 1; --left) {
    EXPECT_EQ(pin(t, "0000", 422)["attemptsLeft"], left);
  }
  server.set_now(start + 30s);
  json locked = pin(t, "0000", 423);
  EXPECT_EQ(locked["code"], "POS_LOCKED");
  // The five minutes run from the try that closed entry, at 30 seconds, not from the first wrong
  // PIN.
  EXPECT_EQ(locked["lockedUntil"], iso8601(start + 30s + 5min));
  EXPECT_NE(locked["error"].get<std::string>().find("через 5 мин"), std::string::npos);

  // The right PIN waits too, and the answer counts down.
  server.set_now(start + 30s + 4min);
  json still = pin(t, shop.cashier.pin, 423);
  // Closed at 0:30 until 5:30; the clock shows 4:30, so 60 seconds remain. This refused try does
  // not push the end back, since entry is open again at 5:30 below.
  EXPECT_EQ(still["retryAfterSeconds"], 60);
  EXPECT_NE(still["error"].get<std::string>().find("через 1 мин"), std::string::npos);

  // Another device is not locked.
  Till other = till("device-b");
  ASSERT_EQ(other.login(shop.code, shop.admin.login, shop.admin.password).status, 200);
  ASSERT_EQ(other.post(claim_path(shop.centre_2)).status, 200);
  EXPECT_EQ(other.post("/api/pos/auth/pin", {{"pin", shop.admin.pin}}).status, 200);

  // The moment in lockedUntil is itself open again.
  server.set_now(start + 30s + 5min);
  EXPECT_EQ(pin(t, "0000", 422)["attemptsLeft"], 4);  // counting starts afresh
  EXPECT_EQ(pin(t, shop.cashier.pin, 200)["session"]["user"]["login"], "kassir");
}

TEST_F(SignInTest, WrongPinsOutsideTheWindowAndBeforeARightOneAreForgotten) {
  Till t = bound_till();
  for (int i = 0; i < 4; ++i) pin(t, "0000", 422);
  server.set_now(start + 11min);
  // Had the four earlier tries still counted, this would be the fifth and answer 423.
  EXPECT_EQ(pin(t, "0000", 422)["attemptsLeft"], 4);
  // One try at minute 11 and these three make four, one short of closing entry. The right PIN
  // wipes them, so the next wrong one again leaves 4.
  for (int i = 0; i < 3; ++i) pin(t, "0000", 422);
  pin(t, shop.cashier.pin, 200);
  EXPECT_EQ(pin(t, "0000", 422)["attemptsLeft"], 4);
}

TEST_F(SignInTest, NewDevicesDoNotGiveAGuesserFreshPinTries) {
  Till own = bound_till();  // the cashier's own till, on the first register

  // Someone with the cashier's password signs in as one new device after
  // another, staying under each device's lockout.
  int tried = 0;
  // Runs over as many devices as it takes to use up the account's budget exactly. If the capacity
  // were 10, with four tries per device, three devices would make 4, 4 and 2 tries. The second
  // condition in the inner loop stops it in the middle of a device, so each try here is still
  // answered 422.
  for (int device = 0; tried < kPinPerAccount.capacity; ++device) {
    Till guesser = till("guesser-" + std::to_string(device));
    ASSERT_EQ(guesser.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
    ASSERT_EQ(guesser.post(claim_path(shop.centre_2)).status, 200);
    for (int i = 0; i < kPinAttempts - 1 && tried < kPinPerAccount.capacity; ++i, ++tried) {
      EXPECT_EQ(guesser.post("/api/pos/auth/pin", {{"pin", "0000"}}).status, 422);
    }
    // Signing out gives no tries back: the next device is refused all the same.
    ASSERT_EQ(guesser.post("/api/pos/auth/logout").status, 200);
  }
  Till next = till("guesser-next");
  ASSERT_EQ(next.login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
  ASSERT_EQ(next.post(claim_path(shop.centre_2)).status, 200);
  // This device has had no wrong PIN yet, so the 423 cannot come from its own lockout, only from
  // the budget of the account that signed it in.
  HttpReply refused = next.post("/api/pos/auth/pin", {{"pin", shop.owner.pin}});
  EXPECT_EQ(refused.status, 423) << refused.body;
  EXPECT_EQ(refused.json_body()["code"], "POS_LOCKED");
  EXPECT_EQ(refused.json_body()["lockedUntil"], iso8601(start + kPinPerAccount.refill));

  // The account's own till waits as well, but never longer than the refill.
  json waiting = pin(own, shop.cashier.pin, 423);
  // The clock has not moved since start, so the wait is one whole refill of 300 seconds.
  EXPECT_EQ(waiting["retryAfterSeconds"], 300);
  server.set_now(start + kPinPerAccount.refill);
  EXPECT_EQ(pin(own, shop.cashier.pin, 200)["session"]["user"]["login"], "kassir");
  // A right PIN took nothing: the one try of these five minutes is still there.
  EXPECT_EQ(next.post("/api/pos/auth/pin", {{"pin", "0000"}}).status, 422);
  // One refill returns a single try, not the whole capacity: the wrong PIN before this one spent
  // it.
  EXPECT_EQ(next.post("/api/pos/auth/pin", {{"pin", "0000"}}).status, 423);

  // The budget is kept in the store for a restart.
  EXPECT_TRUE(server.reader()
                  ->query("SELECT forgiven_at FROM failure_budgets WHERE key = ?1")
                  .bind_all("pin-account:" + std::to_string(shop.cashier.id))
                  .first([](store::Row row) { return row.get<std::string>("forgiven_at"); })
                  .has_value());
}

TEST_F(SignInTest, ACashierWhoMistypesIsBackAtHisTillWithinFiveMinutes) {
  Till t = bound_till();
  TimePoint now = start, last_try = start;
  // Mistypes every ten seconds, and whenever entry is closed waits until the announced opening and
  // then ten seconds more. Three times the capacity is enough rounds to bring the device lockout
  // and the account budget into play together.
  for (int mistake = 0; mistake < 3 * kPinPerAccount.capacity; ++mistake) {
    HttpReply wrong = t.post("/api/pos/auth/pin", {{"pin", "0000"}});
    if (wrong.status == 423) {
      auto opens = parse_iso8601(wrong.json_body()["lockedUntil"].get<std::string>());
      ASSERT_TRUE(opens);
      // The wrong PIN that closes entry was itself tried now.
      if (*opens == now + kPinLockout) last_try = now;
      // The wait is measured from the last PIN that was really tried, not from this request. A 423
      // that merely refuses entry leaves last_try alone, so refusals cannot stretch the limit.
      EXPECT_LE(*opens - last_try, 5min);
      now = *opens;
    } else {
      EXPECT_EQ(wrong.status, 422) << wrong.body;
      last_try = now;
    }
    now += 10s;
    server.set_now(now);
  }
  // Takes the later of the two times so the clock never runs backwards.
  server.set_now(std::max(now, last_try + 5min));
  EXPECT_EQ(pin(t, shop.cashier.pin, 200)["session"]["user"]["login"], "kassir");
}

TEST_F(SignInTest, WrongPasswordsAreThrottledPerAccount) {
  for (int i = 0; i < kPasswordPerAccount.capacity; ++i) {
    EXPECT_EQ(till().login(shop.code, shop.cashier.login, "wrong-" + std::to_string(i)).status,
              401);
  }
  // Now even the right password waits, and the till is told how long.
  HttpReply throttled = till().login(shop.code, "KASSIR", shop.cashier.password);
  EXPECT_EQ(throttled.status, 429) << throttled.body;
  json body = throttled.json_body();
  EXPECT_EQ(body["code"], "TOO_MANY_ATTEMPTS");
  EXPECT_EQ(body["retryAfterSeconds"], 60);
  EXPECT_EQ(body["lockedUntil"], iso8601(start + 1min));
  EXPECT_NE(body["error"].get<std::string>().find("через 1 мин"), std::string::npos);
  // Another account from the same address is not held back.
  EXPECT_EQ(till("device-b").login(shop.code, shop.admin.login, shop.admin.password).status, 200);

  // A minute after the budget ran out one password check is allowed again, and the right password
  // passes.
  server.set_now(start + 1min);
  EXPECT_EQ(till().login(shop.code, shop.cashier.login, shop.cashier.password).status, 200);
}

TEST_F(SignInTest, WrongPasswordsAreThrottledPerAddressWhateverTheLogin) {
  // Rotating through six accounts spreads the tries so that no single account reaches its own
  // limit first, which would answer 429 inside the loop. With six logins, tries 0, 6, 12 and so on
  // fall on the owner.
  const std::string logins[] = {shop.owner.login,   shop.admin.login,    shop.cashier.login,
                                shop.florist.login, shop.stockman.login, shop.newcomer.login};
  for (int i = 0; i < kPasswordPerAddress.capacity; ++i) {
    const std::string& login = logins[i % std::size(logins)];
    EXPECT_EQ(till().login(shop.code, login, "wrong").status, 401) << login;
  }
  // This login has not been used before, so only the address budget can refuse it. The 20 second
  // wait confirms it, as the account budget above answers 60.
  HttpReply throttled = till().login(shop.code, "someone-new", "wrong");
  EXPECT_EQ(throttled.status, 429) << throttled.body;
  EXPECT_EQ(throttled.json_body()["retryAfterSeconds"], 20);
}

TEST_F(SignInTest, AnUnknownLoginCostsTheSamePasswordCheckAsAWrongPassword) {
  struct Case {
    std::string org, login, password;
    int status;
  };
  for (const Case& c : {
           Case{shop.code, shop.cashier.login, "wrong", 401},
           Case{shop.code, "nobody", "wrong", 401},
           Case{"999999", shop.cashier.login, "wrong", 401},
           Case{shop.code, shop.former.login, shop.former.password, 401},
           Case{shop.code, shop.cashier.login, shop.cashier.password, 200},
       }) {
    SCOPED_TRACE(c.org + " " + c.login);
    // The counter is compared before and after each sign-in, so a login with no account behind it
    // must still cost one check. The amount of work then does not tell whether the login exists.
    // Nothing else may check a secret in between, or the difference is no longer 1.
    const auto checks = store::secret_checks();
    EXPECT_EQ(till().login(c.org, c.login, c.password).status, c.status);
    EXPECT_EQ(store::secret_checks() - checks, 1u);
  }
}

TEST_F(SignInTest, SessionAccountsBehaviourAndBranding) {
  Till t = bound_till();
  json accounts = t.get("/api/pos/accounts").json_body()["accounts"];
  std::vector<std::string> logins;
  for (const json& a : accounts) logins.push_back(a["login"]);
  // The order is part of the check, and the lookups by index below rely on it: 0 is the owner, 2
  // the cashier.
  EXPECT_EQ(logins,
            (std::vector<std::string>{"owner", "admin", "kassir", "florist", "sklad", "novichok"}));
  const json& owner = accounts[0];
  EXPECT_EQ(owner["adminApprovalPermissions"], json::array());
  EXPECT_EQ(owner["adminApprovalSupported"], false);
  const json& cashier = accounts[2];
  EXPECT_EQ(cashier["roleName"], "Кассир");
  EXPECT_EQ(cashier["branchIds"], json::array({shop.centre}));
  // The permission carries an approval. prefix here, while adminApprovalPermissions in the session
  // lists the same right without it.
  EXPECT_EQ(cashier["permissions"]["approval.pos.sales.refund"], true);
  EXPECT_EQ(cashier["active"], true);
  for (const json& a : accounts) {
    EXPECT_FALSE(a.contains("password_hash") || a.contains("pin_hash") || a.contains("pin"));
  }

  json settings = t.get("/api/settings/system-behavior").json_body()["settings"];
  EXPECT_EQ(settings["requireSellerForSale"], true);
  EXPECT_EQ(settings["salesChannels"].size(), 5u);
  // Both endpoints must report the same settings in full, so a field added to one has to appear in
  // the other.
  EXPECT_EQ(settings, t.get("/api/pos/session").json_body()["session"]["systemBehavior"]);

  json branding = t.get("/api/pos/session/register-branding").json_body()["register"];
  EXPECT_EQ(branding, (json{{"id", shop.centre_1},
                            {"photoUrl", "/media/registers/c01.jpg"},
                            {"logoUrl", nullptr},
                            {"hasPhoto", true},
                            {"hasLogo", false}}));
  Till unbound = till("device-b");
  ASSERT_EQ(unbound.login(shop.code, shop.admin.login, shop.admin.password).status, 200);
  // The till is signed in but has claimed no register, so the answer is a conflict and not 401.
  EXPECT_EQ(unbound.get("/api/pos/session/register-branding").status, 409);
}

}  // namespace
}  // namespace verbix::backend::test
