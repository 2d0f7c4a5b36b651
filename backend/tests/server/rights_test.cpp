// The rights the server enforces, tried by the people who should not have
// them: a cashier at the catalog and the printer's settings, a florist and a
// manager of another branch at branch 1's money, shifts, sales and customers,
// and a locked till at anything but its lock screen. The owner passes.
#include <gtest/gtest.h>

#include "platform/permissions.h"
#include "routes/routes.h"
#include "store/catalog_repository.h"
#include "store/customer_repository.h"
#include "store/finance_repository.h"
#include "store/secrets.h"
#include "store/shift_repository.h"
#include "store/staff_repository.h"
#include "support/shop_rows.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

// Runs the shop's routes on a test server over a database with two branches and compares the
// status and refusal code each session gets. prepare writes the rows and stores their ids in Shop,
// the StaffRights fixture hands both to the server, and call sends one request whose bearer token
// is the name the session was signed in under. The tests build paths and bodies from the ids in
// Shop, so preparation has to come first. The rows of the big table share one server and one
// database, so a change that is accepted is seen by the rows after it.
json rights(std::initializer_list<const char*> keys) {
  json map = json::object();
  for (const char* key : keys) map[key] = true;
  return map;
}

// A branch 1 ("centre") and a branch 2 ("south"); one session per person:
// "owner" (every right, PIN 1111), "cashier" of the centre (sells, keeps the
// shift and its cash; no catalog, cost, printer or register rights),
// "florist" of the south (bouquets only), "chief" of the south (every right,
// but only the south), and "locked": a till the owner signed in where nobody
// has typed a PIN.
struct Shop {
  // Zero until prepare fills them in. The database hands the ids out, so requests are built from
  // these fields and not from literal numbers.
  std::int64_t centre = 0, south = 0;
  std::int64_t c1 = 0, c2 = 0, c3 = 0, s1 = 0, s2 = 0;  // registers
  std::int64_t rose = 0;
  std::int64_t centre_shift = 0;  // open, on c1
  // The id of the balance row, not an amount. A request can name it and no branch at all, which
  // leaves the balance as its only link to the centre.
  std::int64_t centre_cash = 0;   // the centre's cash balance
};

// The order follows the references: branches before their registers, people before their sessions,
// and the cashier before the shift that names them as its user.
void prepare(store::Db& db, Shop& shop) {
  ShopRows rows(db);
  auto org = rows.organisation();
  shop.centre = rows.branch(org);
  shop.south = rows.branch(org);
  shop.c1 = rows.cash_register(shop.centre);
  shop.c2 = rows.cash_register(shop.centre);
  shop.c3 = rows.cash_register(shop.centre);
  shop.s1 = rows.cash_register(shop.south);
  shop.s2 = rows.cash_register(shop.south);

  // The owner is inserted directly so that the row carries a PIN hash. The unlock test types the
  // same 1111, so the two must change together.
  auto owner =
      store::insert_staff(db, {.organisation_id = org,
                               .login = "owner",
                               .full_name = "Владелец",
                               .role = "owner",
                               .password_hash = "-",
                               .pin_hash = store::hash_secret("1111", store::HashCost{1, 8 * 1024}),
                               .branch_ids = {}});
  // Built from the server's own key list, so a key added there is granted here as well. A refusal
  // of the chief can then only be about the branch, not about a right this test forgot to give.
  json everything = json::object();
  for (std::string_view key : pos_permission_keys()) everything[std::string(key)] = true;
  auto cashier =
      rows.user(org, "cashier",
                rights({"pos.enabled", "pos.nav.sales", "pos.nav.shift", "pos.nav.customers",
                        "pos.sales.sell", "pos.sales.acceptPayment", "pos.shift.open",
                        "pos.shift.close", "pos.finance.view", "pos.sales.customer",
                        "pos.customers.view", "pos.print.reprint", "pos.stock.view"}));
  // pos.bouquets.viewCost is here and no cost key is in the cashier's list; the product cost test
  // rests on that difference.
  auto florist = rows.user(org, "florist",
                           rights({"pos.enabled", "pos.nav.bouquetBuilder", "pos.bouquets.build",
                                   "pos.bouquets.viewCost", "pos.stock.view"}));
  auto chief = rows.user(org, "manager", everything);

  // Each session sits on a register of its own, so locking or commanding one till does not touch
  // the register of another session.
  rows.sign_in("owner", org, owner, shop.centre, shop.c2);
  rows.sign_in("cashier", org, cashier, shop.centre, shop.c1);
  rows.sign_in("florist", org, florist, shop.south, shop.s1);
  rows.sign_in("chief", org, chief, shop.south, shop.s2);
  auto locked = rows.sign_in("locked", org, owner, shop.centre, shop.c3);
  // Clearing the user after the sign-in keeps the session row and its token, so the till is still
  // known to the server while nobody stands at it.
  db.query("UPDATE pos_sessions SET user_id = NULL WHERE id = ?1").bind_all(locked.id).run();

  auto now = std::chrono::system_clock::now();
  // The only product of the catalog. The tests rely on that, on the code 10001 and on the cost
  // 8000.
  shop.rose = store::insert_product(
      db, org, {.sku = "10001", .name = "Роза", .price = 15000, .cost = 8000}, now);
  // The id is not kept: the tests ask only whether the customer list answers or refuses.
  store::insert_customer(db, org, {.name = "Ирина Ким"}, now);
  shop.centre_shift = store::open_shift(db,
                                        {.organisation_id = org,
                                         .branch_id = shop.centre,
                                         .register_id = shop.c1,
                                         .user_id = cashier},
                                        now)
                          .id;
  shop.centre_cash =
      store::insert_finance_balance(db, org, {.branch_id = shop.centre, .name = "Касса центра"});
}

class StaffRights : public ::testing::Test {
 protected:
  StaffRights()
      : server({.routes = [](Router& router) { router = shop_routes(); },
                .prepare = [this](store::Db& db) { prepare(db, shop); }}) {}

  // A null body means no body at all, while json::object() is not null and goes out as "{}" with
  // its content type. The table uses the first for reads and the second for posts that have
  // nothing to say.
  HttpReply call(const std::string& token, const std::string& method, const std::string& path,
                 const json& body = nullptr) {
    std::map<std::string, std::string> headers{{"Authorization", "Bearer " + token}};
    if (!body.is_null()) headers["Content-Type"] = "application/json";
    return server.request(method, path, headers, body.is_null() ? "" : body.dump());
  }

  // Has to stay declared before server. Members are built in declaration order and the prepare
  // callback writes into shop; the other way round, ids written while server was being built would
  // be reset to zero by Shop's own initialisers.
  Shop shop;
  TestServer server;
};

std::string id(std::int64_t value) {
  return std::to_string(value);
}

TEST_F(StaffRights, EachRouteFamilyRefusesWhoeverLacksTheRightOrTheBranch) {
  const std::string centre = id(shop.centre), south = id(shop.south);
  const std::string rose = "/api/products/" + id(shop.rose);
  const std::string close_centre = "/api/shifts/" + id(shop.centre_shift) + "/close";
  // Names the centre openly through branchId. The florist is refused it for want of the right, the
  // chief for the branch.
  const json cash_out = {{"type", "expense"},
                         {"amount", 50000},
                         {"branchId", shop.centre},
                         {"clientOperationId", "fin-1"}};
  // Names no branch, only the centre's balance, so the server has to find the branch through the
  // balance to refuse the chief. The operation id differs from the one above, so neither request
  // can pass for a repeat of the other.
  const json drawer_out = {{"type", "expense"},
                           {"amount", 50000},
                           {"fromBalanceId", shop.centre_cash},
                           {"clientOperationId", "fin-2"}};
  // A missing right is reported ahead of a wrong branch: the florist belongs to the south, asks
  // for the centre's sales and still gets this code, not the branch one.
  const char* kDenied = "POS_PERMISSION_DENIED";
  const char* kBranch = "POS_BRANCH_DENIED";
  const char* kLocked = "POS_LOCKED";
  struct Case {
    std::string who;
    std::string method;
    std::string path;
    json body;
    int status;
    // Null where the request is accepted; then only the status is compared.
    const char* code;
  };
  // In order: the owner's changes come last.
  const std::vector<Case> cases = {
      // The catalog, the printer's settings and the registers are not the cashier's.
      {"cashier", "PUT", rose, {{"price", 1}, {"branchId", shop.centre}}, 403, kDenied},
      {"cashier", "POST", "/api/products", {{"name", "Роза дешёвая"}, {"price", 1}}, 403, kDenied},
      {"cashier", "POST", "/api/categories", {{"name", "Акция"}}, 403, kDenied},
      {"cashier", "PUT", "/api/receipt-settings", {{"bottomText", "Скидка 90%"}}, 403, kDenied},
      {"cashier",
       "POST",
       "/api/admin/registers/" + id(shop.c2) + "/commands",
       {{"command", "logout"}},
       403,
       kDenied},
      // What the cashier's own work needs.
      {"cashier", "GET", "/api/sales?branchId=" + centre, nullptr, 200, nullptr},
      {"cashier", "GET", "/api/clients", nullptr, 200, nullptr},
      {"cashier", "GET", "/api/finance?branchId=" + centre, nullptr, 200, nullptr},
      // A florist keeps no shift, no cash and no customers, here or anywhere.
      {"florist", "POST", "/api/finance/operations", cash_out, 403, kDenied},
      {"florist", "POST", "/api/shifts/open", {{"clientShiftId", "shift-f"}}, 403, kDenied},
      {"florist", "POST", close_centre, json::object(), 403, kDenied},
      {"florist", "POST", "/api/sales", {{"clientSaleId", "sale-f"}}, 403, kDenied},
      {"florist", "POST", "/api/pos/cart-reservations", json::object(), 403, kDenied},
      {"florist", "GET", "/api/sales?branchId=" + centre, nullptr, 403, kDenied},
      {"florist", "GET", "/api/finance?branchId=" + centre, nullptr, 403, kDenied},
      {"florist", "GET", "/api/reports/currency", nullptr, 403, kDenied},
      {"florist", "GET", "/api/clients", nullptr, 403, kDenied},
      {"florist", "POST", "/api/held-receipts", {{"clientHeldReceiptId", "h-1"}}, 403, kDenied},
      {"florist", "POST", "/api/clients", {{"name", "Новый клиент"}}, 403, kDenied},
      {"florist", "POST", "/api/loyalty-cards", {{"cardNumber", "2000009"}}, 403, kDenied},
      {"florist", "GET", "/api/loyalty-cards/by-number/2000001", nullptr, 403, kDenied},
      {"florist",
       "POST",
       "/api/pos/print-jobs/reprint",
       {{"clientReprintId", "r-1"}},
       403,
       kDenied},
      {"cashier",
       "POST",
       "/api/pos/print-jobs/precheck",
       {{"clientRequestId", "p-1"}},
       403,
       kDenied},
      {"florist", "GET", "/api/products?branchId=" + south, nullptr, 200, nullptr},
      {"florist", "GET", "/api/currency/config", nullptr, 200, nullptr},
      {"florist", "GET", "/api/payment-methods", nullptr, 200, nullptr},
      // Every right, but of the south only: branch 1's money, shifts and sales stay shut.
      {"chief", "POST", "/api/finance/operations", cash_out, 403, kBranch},
      {"chief", "POST", "/api/finance/operations", drawer_out, 403, kBranch},
      {"chief", "POST", close_centre, json::object(), 403, kBranch},
      {"chief", "GET", "/api/sales?branchId=" + centre, nullptr, 403, kBranch},
      {"chief", "GET", "/api/finance?branchId=" + centre, nullptr, 403, kBranch},
      {"chief", "GET", "/api/products?branchId=" + centre, nullptr, 403, kBranch},
      {"chief", "GET", "/api/shifts/current?registerId=" + id(shop.c1), nullptr, 403, kBranch},
      {"chief",
       "PUT",
       "/api/receipt-settings",
       {{"branchId", shop.centre}, {"bottomText", "x"}},
       403,
       kBranch},
      {"chief",
       "POST",
       "/api/admin/registers/" + id(shop.c1) + "/commands",
       {{"command", "close_shift"}},
       403,
       kBranch},
      {"chief", "GET", "/api/pos/sync/pull?since=0&branchId=" + centre, nullptr, 403, kBranch},
      {"chief", "GET", "/api/finance?branchId=" + south, nullptr, 200, nullptr},
      // A locked till: the lock screen, nothing else, whoever signed the device in.
      {"locked", "POST", "/api/sales", {{"clientSaleId", "sale-l"}}, 403, kLocked},
      {"locked",
       "POST",
       "/api/admin/registers/" + id(shop.c1) + "/commands",
       {{"command", "logout"}},
       403,
       kLocked},
      {"locked", "GET", "/api/products", nullptr, 403, kLocked},
      {"locked", "GET", "/api/clients", nullptr, 403, kLocked},
      {"locked", "GET", "/api/sync/status", nullptr, 403, kLocked},
      {"locked", "GET", "/api/pos/session", nullptr, 200, nullptr},
      {"locked", "GET", "/api/pos/accounts", nullptr, 200, nullptr},
      {"locked", "GET", "/api/pos/branches", nullptr, 200, nullptr},
      {"locked", "GET", "/api/settings/system-behavior", nullptr, 200, nullptr},
      {"locked", "POST", "/api/pos/commands/poll", json::object(), 200, nullptr},
      // The owner passes everywhere.
      {"owner", "PUT", rose, {{"price", 14000}, {"branchId", shop.centre}}, 200, nullptr},
      {"owner", "PUT", "/api/receipt-settings", {{"bottomText", "Спасибо!"}}, 200, nullptr},
      {"owner", "GET", "/api/finance?branchId=" + south, nullptr, 200, nullptr},
      {"owner", "POST", close_centre, json::object(), 200, nullptr},
  };
  // The checks inside are EXPECTs, so one wrong row is reported and the remaining rows still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who + " " + c.method + " " + c.path);
    HttpReply reply = call(c.who, c.method, c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.code) {
      // With the empty default, a refusal that carries no code fails the comparison instead of
      // throwing out of the loop.
      EXPECT_EQ(reply.json_body().value("code", ""), c.code);
    }
  }
  // Nothing the refused requests asked for happened.
  auto db = server.reader();
  // Each query must name its result n, since the row is read by that name.
  auto count = [&](const char* sql) {
    return db->query(sql).first([](store::Row row) { return row.get<std::int64_t>("n"); });
  };
  // Three posts tried to take money, one by the florist and two by the chief. The table is counted
  // whole, so a row left in either branch would show.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM finance_operations"), 0);
  // The rose from prepare; the cashier's cheap one was not added.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM products"), 1);
  // The cashier, the chief and the locked till each tried to send a command. The accepted poll of
  // the locked till adds none.
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM pos_commands"), 0);
}

TEST_F(StaffRights, TheRefusalNamesAPermissionKeyTheTillKnows) {
  HttpReply reply = call("cashier", "PUT", "/api/receipt-settings", {{"bottomText", "x"}});
  // Stops here on another status, since the fields read below belong to a refusal.
  ASSERT_EQ(reply.status, 403);
  EXPECT_EQ(reply.json_body()["permission"], "pos.settings.printer");
  // A missing text reads as empty, so it fails here just as an empty one does.
  EXPECT_FALSE(reply.json_body().value("error", "").empty());
}

// The same token is used from start to end: what changes between the steps is the session on the
// server, not what the till sends.
TEST_F(StaffRights, ALockedTillUnlocksByPinAndLocksAgain) {
  const json logout = {{"command", "logout"}};
  const std::string command = "/api/admin/registers/" + id(shop.c1) + "/commands";
  ASSERT_EQ(call("locked", "POST", command, logout).status, 403);

  // Sent while the session has no user, so this route has to be open to a locked till, or nobody
  // could ever unlock it.
  HttpReply pin = call("locked", "POST", "/api/pos/auth/pin", {{"pin", "1111"}});
  ASSERT_EQ(pin.status, 200) << pin.body;
  // The catalog, refused to this session in the table above, answers once the PIN is accepted.
  EXPECT_EQ(call("locked", "GET", "/api/products").status, 200);

  // Locking must take the rights away again, so the command refused at the start is refused once
  // more, with the lock's own code.
  ASSERT_EQ(call("locked", "POST", "/api/pos/auth/lock", json::object()).status, 200);
  HttpReply after = call("locked", "POST", command, logout);
  EXPECT_EQ(after.status, 403);
  EXPECT_EQ(after.json_body()["code"], "POS_LOCKED");
  EXPECT_EQ(call("locked", "GET", "/api/products").status, 403);
  // Signing out is the lock screen's too.
  EXPECT_EQ(call("locked", "POST", "/api/pos/auth/logout", json::object()).status, 200);
}

// A person without the right gets a product with no cost field at all, not a zero or a null, so
// the checks look for the key and not for a value.
TEST_F(StaffRights, ProductCostGoesOnlyToWhoMaySeeIt) {
  struct Case {
    // A plain C string, so the loop wraps the literal in std::string to compare the text and not
    // two pointers.
    const char* who;
    bool sees_cost;
  };
  for (const Case& c : {Case{"cashier", false}, Case{"florist", true}, Case{"owner", true}}) {
    SCOPED_TRACE(c.who);
    // The florist asks for its own branch; the catalog is the same.
    std::string branch = c.who == std::string("florist") ? id(shop.south) : id(shop.centre);
    HttpReply list = call(c.who, "GET", "/api/products?branchId=" + branch);
    ASSERT_EQ(list.status, 200) << list.body;
    // The catalog holds one product, so the first is the rose; at(0) throws if the list came back
    // empty.
    const json product = list.json_body()["products"].at(0);
    EXPECT_EQ(product.contains("cost"), c.sees_cost);
    if (c.sees_cost) {
      EXPECT_EQ(product["cost"], 8000);
    }
    // The search by code is a second way to the same product, so the cost has to be held back here
    // too.
    HttpReply found = call(c.who, "GET", "/api/products/lookup?code=10001&branchId=" + branch);
    ASSERT_EQ(found.status, 200) << found.body;
    EXPECT_EQ(found.json_body()["product"].contains("cost"), c.sees_cost);
  }
}

}  // namespace
}  // namespace verbix::backend::test
