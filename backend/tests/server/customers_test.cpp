// Customers through real sockets: the list holds the till's organisation only,
// without archived customers, with the card and price list joined in and the
// balances a sale moved; a till creates a customer once per phone number.
#include <gtest/gtest.h>

#include "server/selling_fixture.h"
#include "store/customer_repository.h"
#include "store/pricing_repository.h"

namespace verbix::backend::test {
namespace {

// Returns the first customer with that name, or JSON null if there is none. Reading a field of
// that null gives null again, so a missing customer shows up as failed comparisons in the test.
json by_name(const json& clients, const std::string& name) {
  for (const auto& client : clients) {
    if (client["name"] == name) return client;
  }
  return nullptr;
}

TEST(Customers, ListsTheOrganisationsLiveCustomersWithCardAndPriceList) {
  std::int64_t wholesale = 0;
  // Runs while the shop is being set up and writes wholesale by reference, because the new price
  // list's id is needed again in the checks below.
  SellingShop shop([&](store::Db& db, ShopIds& ids) {
    auto now = std::chrono::system_clock::now();
    wholesale = store::insert_price_list(
        db, ids.organisation, {.name = "Оптовый", .price_type = "wholesale", .discount_percent = 7},
        now);
    // Inserted after the price list, whose id it refers to.
    store::insert_customer(
        db, ids.organisation,
        {.name = "Оптовик", .phone = "+998 90 000-00-01", .price_list_id = wholesale}, now);
    // The status "deleted" is what keeps this customer out of the list.
    store::insert_customer(db, ids.organisation, {.name = "Архивный", .status = "deleted"}, now);
    // Another shop on the same server, with a customer of its own.
    auto other = insert_session(db, "stranger", now + std::chrono::hours(1));
    // The customer goes to the organisation of the session just created, so only the token
    // "stranger" should see it.
    store::insert_customer(db, other.organisation_id, {.name = "Чужой клиент"}, now);
  });

  HttpReply listed = shop.call("GET", "/api/clients");
  ASSERT_EQ(listed.status, 200) << listed.body;
  json clients = listed.json_body()["clients"];
  std::vector<std::string> names;
  for (const auto& client : clients) names.push_back(client["name"]);
  // The first two names come from the fixture, the third from the setup above. The archived name
  // would sort to the front, so a missing filter would be plain to see.
  EXPECT_EQ(names, (std::vector<std::string>{"Дилноза Каримова", "Ирина Ким", "Оптовик"}))
      << "by name, without the archived one or another shop's";

  json carded = by_name(clients, "Дилноза Каримова");
  EXPECT_EQ(carded["id"], shop.ids.carded);
  // The customer's own bonuses (8000) and the card's balance (6000) are two separate amounts,
  // listed side by side and not added up.
  EXPECT_EQ(carded["bonuses"], 8000);
  EXPECT_EQ(carded["loyaltyCardId"], shop.ids.card);
  EXPECT_EQ(carded["loyaltyCardNumber"], "2000001");
  EXPECT_EQ(carded["loyaltyBonusBalance"], 6000);
  EXPECT_EQ(carded["loyaltyDiscountPercent"], 5.0);
  EXPECT_EQ(carded["loyaltyTier"], "Стандарт");
  EXPECT_TRUE(carded["priceListId"].is_null());
  EXPECT_EQ(carded["status"], "active");

  // A customer without a card still gets the card fields, but with different empty values: null
  // for the id, an empty string for the number and 0 for the balance.
  json plain = by_name(clients, "Ирина Ким");
  EXPECT_TRUE(plain["loyaltyCardId"].is_null());
  EXPECT_EQ(plain["loyaltyCardNumber"], "");
  EXPECT_EQ(plain["loyaltyBonusBalance"], 0);

  json listed_wholesale = by_name(clients, "Оптовик");
  // Only the id was stored with the customer; the name and the 7 % are joined in from the price
  // list.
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
  // The payments have to cover the total: 10 000 + 5 000 + 15 000 = 30 000, which is 2 roses at 15
  // 000.
  HttpReply sold = shop.call("POST", "/api/sales", body);
  ASSERT_EQ(sold.status, 200) << sold.body;

  json carded =
      by_name(shop.call("GET", "/api/clients").json_body()["clients"], "Дилноза Каримова");
  // Only the sum of the two balances is checked: 14 000 before the sale, less 10 000 spent, plus
  // 900 earned, leaves 4 900. The test does not fix which of the two receives the 900.
  EXPECT_EQ(
      carded["loyaltyBonusBalance"].get<std::int64_t>() + carded["bonuses"].get<std::int64_t>(),
      8000 + 6000 - 10000 + 900);
  // Just the part paid on credit becomes debt; the cash and bonus parts do not count towards it.
  EXPECT_EQ(carded["debtBalance"], 5000);
  EXPECT_EQ(carded["purchasesCount"], 1);
  EXPECT_FALSE(carded["lastPurchaseAt"].is_null());
}

TEST(Customers, CreatedWithContactsOncePerPhoneNumber) {
  SellingShop shop;
  // The name has spaces around it and the second address is blank, so the reply shows that names
  // are trimmed and empty addresses dropped. A null loyaltyRuleId is accepted like an absent one.
  json body = {{"name", "  Севара Алиева "},
               {"phone", "+998 97 111-22-33"},
               {"addresses", {"ул. Навои, 12", "  "}},
               {"notes", "Любит пионы"},
               {"loyaltyRuleId", nullptr}};
  HttpReply created = shop.call("POST", "/api/clients", body);
  ASSERT_EQ(created.status, 200) << created.body;
  json client = created.json_body()["client"];
  EXPECT_EQ(client["name"], "Севара Алиева");
  EXPECT_EQ(client["addresses"], json::array({"ул. Навои, 12"}));
  EXPECT_EQ(client["notes"], "Любит пионы");
  EXPECT_EQ(client["bonuses"], 0);
  EXPECT_EQ(client["status"], "active");
  // The list must return the same object as the creation did, field for field, so a till can add
  // the reply to its list without fetching it again.
  EXPECT_EQ(by_name(shop.call("GET", "/api/clients").json_body()["clients"], "Севара Алиева"),
            client);
  auto events = shop.server.published();
  // back() on an empty vector is undefined, so the test stops here if nothing was published.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "customer:created");
  // The event carries the id as text, the reply as a number, hence the conversion.
  EXPECT_EQ(events.back().entity_id, std::to_string(client["id"].get<std::int64_t>()));

  struct Case {
    const char* what;
    json body;
    int status;
    const char* code;
  };
  // None of these bodies may create a customer. The first shows that phones are compared by their
  // digits: "+998 97 111-22-33" and "998971112233" are the same number.
  for (const Case& c : {
           Case{"the same digits typed another way",
                {{"name", "Другая"}, {"phone", "998971112233"}},
                409,
                "CUSTOMER_PHONE_EXISTS"},
           Case{"neither name nor phone", {{"name", "  "}, {"phone", ""}}, 400, "VALIDATION_ERROR"},
           Case{"a discount above 100 %",
                {{"name", "Б"}, {"discount", 150}},
                400,
                "VALIDATION_ERROR"},
           Case{"negative bonuses", {{"name", "Б"}, {"bonuses", -1}}, 400, "VALIDATION_ERROR"},
           // Balances come only from sales and repayments.
           Case{"opening bonuses", {{"name", "Б"}, {"bonuses", 5000}}, 400, "VALIDATION_ERROR"},
           Case{"an opening debt", {{"name", "Б"}, {"debtBalance", 5000}}, 400, "VALIDATION_ERROR"},
           Case{"a personal discount above 50 %",
                {{"name", "Б"}, {"discount", 51}},
                400,
                "VALIDATION_ERROR"},
           Case{"an unknown price list",
                {{"name", "Б"}, {"priceListId", 999999}},
                404,
                "PRICE_LIST_NOT_FOUND"},
       }) {
    SCOPED_TRACE(c.what);
    HttpReply refused = shop.call("POST", "/api/clients", c.body);
    EXPECT_EQ(refused.status, c.status) << refused.body;
    EXPECT_EQ(refused.json_body()["code"], c.code);
    // Beside the code, each refusal needs a message that can be shown to the cashier.
    EXPECT_FALSE(refused.json_body()["error"].get<std::string>().empty());
  }
  // Sends the duplicate once more to read the extra field: clientId lets the till offer the
  // existing customer.
  EXPECT_EQ(shop.call("POST", "/api/clients", {{"name", "Другая"}, {"phone", "998971112233"}})
                .json_body()["clientId"],
            client["id"])
      << "the refusal names the customer who has the number";
  // Only the customer created above has a phone, so the refused duplicate left no row. The count
  // has to come before the next creation, which adds a second phone.
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM customers WHERE phone <> ''"), 1);

  // A phone alone names the customer.
  HttpReply by_phone = shop.call("POST", "/api/clients", {{"phone", "+998 99 000-00-00"}});
  ASSERT_EQ(by_phone.status, 200) << by_phone.body;
  // The phone becomes the name exactly as typed, with its spaces and dashes.
  EXPECT_EQ(by_phone.json_body()["client"]["name"], "+998 99 000-00-00");
}

TEST(Customers, CreatingAsksForApprovalWhereTheEmployeeNeedsIt) {
  // Puts the permission on the employee's approval list before the first request, so it applies to
  // the till's own session.
  SellingShop shop([](store::Db& db, ShopIds& ids) {
    db.query("UPDATE users SET admin_approval_permissions = ?2 WHERE id = ?1")
        .bind_all(ids.a.account_id, json::array({"pos.sales.customer"}))
        .run();
  });
  HttpReply refused = shop.call("POST", "/api/clients", {{"name", "Севара"}});
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(refused.json_body()["code"], "ADMIN_APPROVAL_REQUIRED");
  // The reply names the permissions that need approval, so the till knows what to ask an
  // administrator for.
  EXPECT_EQ(refused.json_body()["permissions"], json::array({"pos.sales.customer"}));
  EXPECT_EQ(shop.call("GET", "/api/clients").status, 200) << "reading needs no approval";
}

}  // namespace
}  // namespace verbix::backend::test
