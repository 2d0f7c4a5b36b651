// The customer list through real sockets: the till's organisation only, archived
// customers left out, the card and price list joined in, and balances as a sale
// moved them.
#include <gtest/gtest.h>

#include "server/selling_fixture.h"
#include "store/customer_repository.h"
#include "store/pricing_repository.h"

namespace verbix::backend::test {
namespace {

json by_name(const json& clients, const std::string& name) {
  for (const auto& client : clients) {
    if (client["name"] == name) return client;
  }
  return nullptr;
}

TEST(Customers, ListsTheOrganisationsLiveCustomersWithCardAndPriceList) {
  std::int64_t wholesale = 0;
  SellingShop shop([&](store::Db& db, ShopIds& ids) {
    auto now = std::chrono::system_clock::now();
    wholesale = store::insert_price_list(
        db, ids.organisation, {.name = "Оптовый", .price_type = "wholesale", .discount_percent = 7},
        now);
    store::insert_customer(
        db, ids.organisation,
        {.name = "Оптовик", .phone = "+998 90 000-00-01", .price_list_id = wholesale}, now);
    store::insert_customer(db, ids.organisation, {.name = "Архивный", .status = "deleted"}, now);
    // Another shop on the same server, with a customer of its own.
    auto other = insert_session(db, "stranger", now + std::chrono::hours(1));
    store::insert_customer(db, other.organisation_id, {.name = "Чужой клиент"}, now);
  });

  HttpReply listed = shop.call("GET", "/api/clients");
  ASSERT_EQ(listed.status, 200) << listed.body;
  json clients = listed.json_body()["clients"];
  std::vector<std::string> names;
  for (const auto& client : clients) names.push_back(client["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Дилноза Каримова", "Ирина Ким", "Оптовик"}))
      << "by name, without the archived one or another shop's";

  json carded = by_name(clients, "Дилноза Каримова");
  EXPECT_EQ(carded["id"], shop.ids.carded);
  EXPECT_EQ(carded["bonuses"], 8000);
  EXPECT_EQ(carded["loyaltyCardId"], shop.ids.card);
  EXPECT_EQ(carded["loyaltyCardNumber"], "2000001");
  EXPECT_EQ(carded["loyaltyBonusBalance"], 6000);
  EXPECT_EQ(carded["loyaltyDiscountPercent"], 5.0);
  EXPECT_EQ(carded["loyaltyTier"], "Стандарт");
  EXPECT_TRUE(carded["priceListId"].is_null());
  EXPECT_EQ(carded["status"], "active");

  json plain = by_name(clients, "Ирина Ким");
  EXPECT_TRUE(plain["loyaltyCardId"].is_null());
  EXPECT_EQ(plain["loyaltyCardNumber"], "");
  EXPECT_EQ(plain["loyaltyBonusBalance"], 0);

  json listed_wholesale = by_name(clients, "Оптовик");
  EXPECT_EQ(listed_wholesale["priceListId"], wholesale);
  EXPECT_EQ(listed_wholesale["priceListName"], "Оптовый");
  EXPECT_EQ(listed_wholesale["priceListDiscountPercent"], 7.0);
  EXPECT_EQ(listed_wholesale["phone"], "+998 90 000-00-01");

  HttpReply theirs = shop.call("GET", "/api/clients", nullptr, "stranger");
  ASSERT_EQ(theirs.status, 200) << theirs.body;
  ASSERT_EQ(theirs.json_body()["clients"].size(), 1u);
  EXPECT_EQ(theirs.json_body()["clients"][0]["name"], "Чужой клиент");

  EXPECT_EQ(shop.call("GET", "/api/clients", nullptr, "no-such-token").status, 401);
}

TEST(Customers, ListShowsTheBalancesASaleMoved) {
  SellingShop shop;
  shop.open_shift();
  // 30 000 of roses: 10 000 from bonuses (card first), 5 000 on credit, the rest in cash.
  json body = sale("sale-customer", json::array({line(shop.ids.rose, 2, 15000)}),
                   json::array({payment("card", 10000, "bonus"), payment("debt", 5000, "debt"),
                                payment("cash", 15000)}),
                   30000, {{"customerId", shop.ids.carded}, {"bonusAccrual", 900}});
  HttpReply sold = shop.call("POST", "/api/sales", body);
  ASSERT_EQ(sold.status, 200) << sold.body;

  json carded =
      by_name(shop.call("GET", "/api/clients").json_body()["clients"], "Дилноза Каримова");
  EXPECT_EQ(
      carded["loyaltyBonusBalance"].get<std::int64_t>() + carded["bonuses"].get<std::int64_t>(),
      8000 + 6000 - 10000 + 900);
  EXPECT_EQ(carded["debtBalance"], 5000);
  EXPECT_EQ(carded["purchasesCount"], 1);
  EXPECT_FALSE(carded["lastPurchaseAt"].is_null());
}

}  // namespace
}  // namespace verbix::backend::test
