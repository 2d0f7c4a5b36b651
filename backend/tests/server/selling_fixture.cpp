/*
 * Builds the selling tests' shop in the store and gives the tests short ways to talk to it. The
 * constructor hands the server its routes and a prepare step; that step fills the database and
 * writes the new row ids into ids, which tests then put into paths and bodies. Requests go out
 * through call as JSON with a bearer token, while number and stock read the store directly, past
 * the routes. The free functions at the end build JSON for call to send: lines and payments go
 * inside a sale.
 */
#include "server/selling_fixture.h"

#include <gtest/gtest.h>

#include "routes/routes.h"
#include "store/catalog_repository.h"
#include "store/customer_repository.h"
#include "store/loyalty_repository.h"
#include "store/sessions.h"
#include "store/stock_repository.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// A second till of the same branch: its own register, device and session.
Session second_till(store::Db& db, const Session& first, const std::string& token) {
  // Runs one insert and returns the new row's id, so later rows can refer to earlier ones: the
  // session needs both the register and the device.
  auto run = [&](const char* sql, auto... values) {
    db.query(sql).bind_all(values...).run();
    return db.last_insert_id();
  };
  std::string now = iso8601(std::chrono::system_clock::now());
  auto reg =
      run("INSERT INTO registers (branch_id, name) VALUES (?1, 'Касса 2')", *first.branch_id);
  auto device =
      run("INSERT INTO devices (organisation_id, device_key, created_at) VALUES (?1, ?2, ?3)",
          first.organisation_id, "device-" + token, now);
  // ?3 appears twice, so the account id also fills user_id. The row holds a hash of the token,
  // while requests send the plain text.
  auto id =
      run("INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
          " register_id, token_hash, created_at, expires_at) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, "
          "?7, ?8)",
          first.organisation_id, device, first.account_id, *first.branch_id, reg,
          store::token_hash(token), now, iso8601(std::chrono::system_clock::now() + 24h));
  // Organisation, account and branch stay as in the first till; the three ids created here replace
  // the copied ones.
  Session till = first;
  till.id = id;
  till.device_id = device;
  till.register_id = reg;
  return till;
}

// The order matters: the first session supplies the organisation and branch, the warehouse needs
// both, and stock can be added only once the warehouse id is known.
void stock_the_shop(store::Db& db, ShopIds& ids) {
  auto now = std::chrono::system_clock::now();
  ids.a = insert_session(db, "till-a", now + 24h);
  ids.b = second_till(db, ids.a, "till-b");
  ids.organisation = ids.a.organisation_id;
  ids.branch = *ids.a.branch_id;
  ids.warehouse =
      store::insert_warehouse(db, ids.organisation, {.branch_id = ids.branch, .name = "Витрина"});
  store::CategoryFields flowers{.name = "Цветы"};
  auto flowers_id = store::insert_category(db, ids.organisation, flowers);
  auto roses_id =
      store::insert_category(db, ids.organisation, {.name = "Розы", .parent_id = flowers_id});
  // Stock is in thousandths: 10000 is 10 roses and 50000 is 50 m of ribbon. A product with 0, like
  // the service, gets no add_stock call.
  auto product = [&](store::ProductFields f, std::int64_t stock) {
    auto id = store::insert_product(db, ids.organisation, f, now);
    if (stock > 0) store::add_stock(db, ids.warehouse, id, stock);
    return id;
  };
  ids.rose = product({.category_id = roses_id,
                      .sku = "10001",
                      .name = "Роза Фридом 60 см",
                      .price = 15000,
                      .cost = 8000,
                      .color = "Красный",
                      .height = "60 см"},
                     10000);
  ids.tulip = product({.category_id = flowers_id,
                       .sku = "10002",
                       .manufacturer_barcodes = {"4780000000017"},
                       .name = "Тюльпан Стронг Голд",
                       .price = 9000,
                       .cost = 5000},
                      20000);
  ids.ribbon = product({.sku = "10003",
                        .kind = "consumable",
                        .name = "Лента атласная 25 мм",
                        .price = 2000,
                        .unit = "м"},
                       50000);
  ids.service =
      product({.kind = "service", .name = "Сборка букета", .price = 30000, .unit = "усл."}, 0);
  ids.customer =
      store::insert_customer(db, ids.organisation, {.name = "Ирина Ким", .bonuses = 8000}, now);
  ids.carded = store::insert_customer(db, ids.organisation,
                                      {.name = "Дилноза Каримова", .bonuses = 8000}, now);
  // The card needs the id of the customer just inserted. Its 6000 differs from that customer's own
  // 8000, so a test can tell the two balances apart.
  ids.card = store::insert_card(
      db, ids.organisation,
      {.card_number = "2000001", .bonus_balance = 6000, .client_id = ids.carded}, now);
  // Every purchase with a customer earns 3 % in bonus points.
  store::insert_loyalty_rule(db, ids.organisation,
                             {.name = "Бонусы 3 %",
                              .type = "bonus_campaign",
                              .discount_type = "percent",
                              .discount_value = 3});
}

}  // namespace

// The prepare step writes into ids through this, so ids must stay declared before server: members
// are built in that order, and ids has to exist before the server can run the step.
SellingShop::SellingShop(std::function<void(store::Db&, ShopIds&)> extra)
    : server({.routes = [](Router& router) { router = shop_routes(); },
              .prepare =
                  [this, extra](store::Db& db) {
                    stock_the_shop(db, ids);
                    // Runs last, so it can use the filled ids. The default argument is an empty
                    // function, and calling that would throw.
                    if (extra) extra(db, ids);
                  }}) {}

// A null body sends no Content-Type and an empty text; any other JSON value, even an empty object,
// is dumped and labelled as JSON.
HttpReply SellingShop::call(const std::string& method, const std::string& path, const json& body,
                            const std::string& token) {
  std::map<std::string, std::string> headers{{"Authorization", "Bearer " + token}};
  std::string text;
  if (!body.is_null()) {
    headers["Content-Type"] = "application/json";
    text = body.dump();
  }
  return server.request(method, path, headers, text);
}

// The query must name its column n. A NULL there gives 0, while no row at all gives -1, so a
// missing row is not mistaken for a zero.
std::int64_t SellingShop::number(const std::string& sql) {
  auto db = server.reader();
  return db->query(sql)
      .first([](store::Row row) { return row.get<std::optional<std::int64_t>>("n").value_or(0); })
      .value_or(-1);
}

// Straight after seeding, the rose gives 10000 here, not 10.
std::int64_t SellingShop::stock(std::int64_t product) {
  return number("SELECT qty AS n FROM stock_levels WHERE warehouse_id = " +
                std::to_string(ids.warehouse) + " AND product_id = " + std::to_string(product));
}

// The key is made from the token, so a second call for the same till repeats the same
// clientShiftId.
std::int64_t SellingShop::open_shift(const std::string& token) {
  HttpReply reply = call("POST", "/api/shifts/open",
                         {{"clientShiftId", "shift-" + token}, {"openingCash", 100000}}, token);
  // EXPECT, because ASSERT returns without a value and would not compile in a function that
  // returns an id.
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json_body()["shift"]["id"].get<std::int64_t>();
}

// qty is in whole units, unlike stock(): 5 roses are sent as 5 but are 5000 in the store.
json line(std::int64_t product, double qty, std::int64_t price, const std::string& type) {
  return {{"type", type}, {"productId", product}, {"name", "позиция " + std::to_string(product)},
          {"qty", qty},   {"price", price},       {"discount", 0}};
}

// Without a code, the method doubles as methodCode. The rate is 1, so amountBase equals amount.
json payment(const std::string& method, std::int64_t amount, const std::string& code) {
  return {{"method", method},     {"methodCode", code.empty() ? method : code},
          {"amount", amount},     {"currency", "UZS"},
          {"amountBase", amount}, {"exchangeRate", 1}};
}

// The total is sent as given, not summed from the items, so the caller must work it out: 5 roses
// at 15000 need 75000.
json sale(const std::string& key, json items, json payments, std::int64_t total, json extra) {
  json body = {{"clientSaleId", key},
               {"items", std::move(items)},
               {"total", total},
               {"payments", std::move(payments)},
               {"sourceClientId", "client-a"}};
  // Copied last, so a key in extra replaces a default of the same name, such as sourceClientId.
  for (const auto& [k, v] : extra.items()) body[k] = v;
  return body;
}

}  // namespace verbix::backend::test
