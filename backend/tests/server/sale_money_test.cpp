// A dishonest till against the real server: a total its lines do not make, a
// rate the shop never set, bonus out of thin air, figures past 64 bits, a
// price changed without the right and payment lines padding the tolerance are
// all 4xx, and leave stock, the currency report and the catalog answering.
#include <gtest/gtest.h>

#include "server/selling_fixture.h"
#include "store/currency_repository.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

json usd(double amount, double rate, std::optional<std::int64_t> base = std::nullopt) {
  json p = {{"method", "card"},
            {"methodCode", "uzcard"},
            {"amount", amount},
            {"currency", "USD"},
            {"exchangeRate", rate}};
  if (base) p["amountBase"] = *base;
  return p;
}

// A cashier whose discounts need an administrator: a sale that slipped a
// discount past the figures would pass without one.
void discounts_need_approval(store::Db& db, ShopIds& ids) {
  db.query("UPDATE users SET admin_approval_permissions = ?2 WHERE id = ?1")
      .bind_all(*ids.a.user_id, json::array({"pos.sales.applyDiscount"}))
      .run();
}

TEST(SaleMoney, ADishonestTillIsRefusedAndNothingMoves) {
  struct Case {
    const char* what;
    std::function<json(const ShopIds&)> body;
    int status;
    const char* code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"ten roses claimed to total 1 sum, with no discount",
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 10, 15000)}, {payment("cash", 1)}, 1);
       },
       422, "SALE_TOTAL_MISMATCH", "Итог чека 1 сум не совпадает с расчётом сервера 150 000 сум"},
      {"one dollar at a rate the till chose",
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 10, 15000)}, {usd(1, 150000, 150000)}, 150000);
       },
       422, "EXCHANGE_RATE_NOT_CONFIGURED", "не совпадает с курсом магазина 12 600"},
      {"one dollar at the shop's rate counted as 150 000",
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 10, 15000)}, {usd(1, 12600, 150000)}, 150000);
       },
       422, "PAYMENT_OVERVALUED", "Оплата $1 засчитана как 150 000 сум"},
      {"three dollar payments at rates that wrap to the total",
       [](const ShopIds& ids) {
         // Each worth a third of 2^64 sum and 5 000 more: together 15 000 after wrapping.
         const double rate = 6148914691236522.0;
         return sale("s", {line(ids.rose, 1, 15000)},
                     {usd(1000, rate), usd(1000, rate), usd(1000, rate)}, 15000);
       },
       400, "VALIDATION_ERROR", "exchangeRate"},
      {"a bonus accrual of 10^12 on a 15 000 sale",
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 1, 15000)}, {payment("cash", 15000)}, 15000,
                     {{"customerId", ids.customer}, {"bonusAccrual", 1'000'000'000'000}});
       },
       422, "BONUS_ACCRUAL_MISMATCH", "Начисление 1000000000000 бонусов не совпадает"},
      {"two lines of 9·10^15 roses",
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 9e15, 1), line(ids.rose, 9e15, 1)}, {payment("cash", 0)},
                     0);
       },
       400, "VALIDATION_ERROR", "qty"},
      {"999 zero payments excusing a 999 shortfall",
       [](const ShopIds& ids) {
         json payments = json::array({payment("cash", 14001)});
         for (int i = 0; i < 999; ++i) payments.push_back(payment("cash", 0));
         return sale("s", {line(ids.rose, 1, 15000)}, payments, 15000);
       },
       422, "PAYMENT_LINES_LIMIT", "допустимо не больше 20"},
      {"a rose sold at 1 000 by a cashier without the price right",
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 1, 1000)}, {payment("cash", 1000)}, 1000);
       },
       403, "PRICE_CHANGE_FORBIDDEN",
       "Цена «Роза Фридом 60 см» в чеке 1 000 сум, в каталоге 15 000 сум"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SellingShop shop(discounts_need_approval);
    shop.open_shift();
    HttpReply reply = shop.call("POST", "/api/sales", c.body(shop.ids));
    EXPECT_EQ(reply.status, c.status) << reply.body;
    json answer = reply.json_body();
    EXPECT_EQ(answer["code"], c.code) << reply.body;
    EXPECT_NE(answer["error"].get<std::string>().find(c.text), std::string::npos)
        << answer["error"];
    EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM sales"), 0);
    EXPECT_EQ(shop.stock(shop.ids.rose), 10000);
    EXPECT_EQ(shop.number("SELECT bonuses AS n FROM customers WHERE id = " +
                          std::to_string(shop.ids.customer)),
              8000);
    EXPECT_EQ(shop.call("GET", "/api/reports/currency").status, 200);
    EXPECT_EQ(shop.call("GET", "/api/products").status, 200);
  }
}

// The figures the sale keeps are the server's: a total two sum off (the
// rounding tolerance) is recorded as the lines make it.
TEST(SaleMoney, TheRecordedFiguresAreTheServers) {
  SellingShop shop;
  shop.open_shift();
  json body = sale("s-1", {line(shop.ids.rose, 2, 15000), line(shop.ids.tulip, 1, 9000)},
                   {payment("cash", 35002)}, 35002, {{"discount", 4000}, {"deliveryAmount", 0}});
  HttpReply reply = shop.call("POST", "/api/sales", body);
  ASSERT_EQ(reply.status, 200) << reply.body;
  const json sold = reply.json_body()["sale"];
  EXPECT_EQ(sold["total"], 35000);
  EXPECT_EQ(sold["discount"], 4000);
  EXPECT_EQ(sold["goodsTotal"], 35000);
}

// A sale sent later from the offline queue pays at the rate in force when its
// shift was open; a rate the shop never had in that time is refused.
TEST(SaleMoney, AnOfflineSalePaysAtTheRateOfItsShift) {
  const auto now = std::chrono::system_clock::now();
  SellingShop shop([now](store::Db& db, ShopIds& ids) {
    store::save_currency_config(db, ids.organisation, {.usd_rate = 11000}, now - 3h);
    store::save_currency_config(db, ids.organisation, {.usd_rate = 12000}, now - 1h);
  });
  shop.open_shift();
  shop.server.set_now(now + 1min);
  auto sell = [&](const std::string& key, double amount, double rate) {
    return shop.call("POST", "/api/sales",
                     sale(key, {line(shop.ids.rose, 1, 15000)}, {usd(amount, rate, 15000)}, 15000));
  };
  EXPECT_EQ(sell("at-12000", 1.25, 12000).status, 200);
  HttpReply stale = sell("at-11000", 1.36, 11000);
  EXPECT_EQ(stale.status, 422) << stale.body;
  EXPECT_EQ(stale.json_body()["code"], "EXCHANGE_RATE_NOT_CONFIGURED");
}

TEST(SaleMoney, AReservationHoldsNoMoreThanIsThere) {
  SellingShop shop;
  shop.open_shift();
  auto reserve = [&](const std::string& client, double qty) {
    return shop.call(
        "POST", "/api/pos/cart-reservations",
        {{"sourceClientId", client}, {"items", {{{"productId", shop.ids.rose}, {"qty", qty}}}}});
  };
  HttpReply first = reserve("client-a", 99999.999);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json_body()["reservation"]["items"][0]["qty"], 10);
  // A second client of the same till gets what is left: nothing.
  HttpReply second = reserve("client-x", 99999.999);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json_body()["reservation"]["items"].size(), 0u);
  EXPECT_EQ(shop.number("SELECT SUM(qty) AS n FROM cart_reservations"), 10000);

  EXPECT_EQ(reserve("client-a", 9e15).status, 400) << "beyond any quantity a till can type";
  EXPECT_EQ(shop.call("GET", "/api/products").status, 200);
}

// Figures an unchecked server once stored (payments whose base amounts pass
// 64 bits together, reservations of 9·10^18 thousandths) no longer fail the
// currency report, the catalog or the next sale's stock check.
TEST(SaleMoney, HugeStoredFiguresDoNotFailTheReportsOrTheCatalog) {
  SellingShop shop([](store::Db& db, ShopIds& ids) {
    for (const char* client : {"client-x", "client-y"}) {
      db.query(
            "INSERT INTO cart_reservations (register_id, source_client_id, product_id,"
            " organisation_id, branch_id, qty, number, updated_at) VALUES (?1, ?2, ?3, ?4, ?5,"
            " 9000000000000000000, NULL, ?6)")
          .bind_all(*ids.b.register_id, std::string(client), ids.rose, ids.organisation, ids.branch,
                    iso8601(std::chrono::system_clock::now()))
          .run();
    }
  });
  shop.open_shift();
  HttpReply sold =
      shop.call("POST", "/api/sales",
                sale("s-1", {line(shop.ids.tulip, 1, 9000)}, {payment("cash", 9000)}, 9000));
  ASSERT_EQ(sold.status, 200) << sold.body;
  {
    store::Db db(shop.server.db_file(), store::Mode::kWriter);
    db.exec("UPDATE sale_payments SET amount_base = 9000000000000000000");
    db.exec(
        "INSERT INTO sale_payments (sale_id, position, method, amount, currency, amount_base,"
        " exchange_rate) SELECT sale_id, position + 1, method, amount, currency, amount_base,"
        " exchange_rate FROM sale_payments");
  }
  EXPECT_EQ(shop.call("GET", "/api/reports/currency").status, 200);
  EXPECT_EQ(shop.call("GET", "/api/products").status, 200);
  HttpReply refused =
      shop.call("POST", "/api/sales",
                sale("s-2", {line(shop.ids.rose, 1, 15000)}, {payment("cash", 15000)}, 15000));
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.json_body()["code"], "INSUFFICIENT_STOCK");
}

}  // namespace
}  // namespace verbix::backend::test
