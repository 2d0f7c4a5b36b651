// Loyalty cards through real sockets: issued once per number, found by the
// number a cashier types or scans, and only within the till's organisation.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/selling_fixture.h"

namespace verbix::backend::test {
namespace {

TEST(LoyaltyCards, IssuedOnceFoundByNumberAndRefusedWithReasons) {
  // Adds a session from another organisation, used below to look up a card that is not its own.
  SellingShop shop([](store::Db& db, ShopIds&) {
    insert_session(db, "stranger", std::chrono::system_clock::now() + std::chrono::hours(1));
  });
  // The number is sent with spaces around and inside it, as a cashier might type it. All of them
  // are removed: " 2000 002 " is stored as "2000002".
  HttpReply issued = shop.call("POST", "/api/loyalty-cards",
                               {{"cardNumber", " 2000 002 "}, {"clientId", shop.ids.customer}});
  ASSERT_EQ(issued.status, 200) << issued.body;
  json card = issued.json_body()["loyaltyCard"];
  EXPECT_EQ(card["cardNumber"], "2000002");
  EXPECT_EQ(card["clientId"], shop.ids.customer);
  EXPECT_EQ(card["bonusBalance"], 0);
  // Other tills refresh their customer list on the module a new customer goes out under; a
  // new card changes that list too (its number and discount show beside the name).
  ASSERT_EQ(
      shop.call("POST", "/api/clients", {{"name", "Малика"}, {"phone", "998935550011"}}).status,
      200);
  // Read after both creations, so the card's event and the customer's event are in the same list.
  auto events = shop.server.published();
  // Searches by event name and takes the first match, wherever it stands among the published
  // events.
  auto card_event =
      std::ranges::find(events, std::string("loyalty-card:created"), &StoredEvent::name);
  auto customer_event =
      std::ranges::find(events, std::string("customer:created"), &StoredEvent::name);
  // Both iterators are dereferenced below, so a missing event has to end the test here.
  ASSERT_NE(card_event, events.end());
  ASSERT_NE(customer_event, events.end());
  // The two modules are compared with each other and not with a fixed name: what matters is that
  // tills listening for customers hear of cards too.
  EXPECT_EQ(card_event->module, customer_event->module);
  // Dumping the numeric id gives its digits without quotes, the form in which the event carries
  // it.
  EXPECT_EQ(card_event->entity_id, card["id"].dump());

  // The lookup uses the number as stored, without spaces, and must return the same object as the
  // issuing did.
  HttpReply found = shop.call("GET", "/api/loyalty-cards/by-number/2000002");
  ASSERT_EQ(found.status, 200) << found.body;
  EXPECT_EQ(found.json_body()["loyaltyCard"], card);
  // This card comes from the fixture and already has a balance, so the lookup returns the real
  // amount and not just the 0 of a new card.
  EXPECT_EQ(shop.call("GET", "/api/loyalty-cards/by-number/2000001")
                .json_body()["loyaltyCard"]["bonusBalance"],
            6000);
  EXPECT_EQ(shop.call("GET", "/api/loyalty-cards/by-number/2000002", nullptr, "stranger").status,
            404)
      << "another organisation's card";

  struct Case {
    const char* what;
    json body;
    int status;
    const char* code;
  };
  // Each case apart from the repeated and the blank number uses a fresh one, so a card with that
  // number cannot be the cause of the refusal.
  for (const Case& c : {
           Case{"the same number again", {{"cardNumber", "2000002"}}, 409, "LOYALTY_CARD_EXISTS"},
           Case{"no number", {{"cardNumber", "  "}}, 400, "VALIDATION_ERROR"},
           Case{"an unknown customer",
                {{"cardNumber", "2000003"}, {"clientId", 999999}},
                404,
                "CUSTOMER_NOT_FOUND"},
           Case{"a discount above 100 %",
                {{"cardNumber", "2000004"}, {"discountPercent", 150}},
                400,
                "VALIDATION_ERROR"},
       }) {
    SCOPED_TRACE(c.what);
    HttpReply refused = shop.call("POST", "/api/loyalty-cards", c.body);
    EXPECT_EQ(refused.status, c.status) << refused.body;
    EXPECT_EQ(refused.json_body()["code"], c.code);
    EXPECT_FALSE(refused.json_body()["error"].get<std::string>().empty());
  }
  // The refusal carries the whole existing card, so the till can show whose number it is without a
  // second lookup.
  EXPECT_EQ(shop.call("POST", "/api/loyalty-cards", {{"cardNumber", "2000002"}})
                .json_body()["loyaltyCard"],
            card)
      << "the refusal names the card already issued";
  // The fixture's 2000001 and the new 2000002. A third row would mean that a refused request had
  // still written its card.
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM loyalty_cards"), 2);

  HttpReply missing = shop.call("GET", "/api/loyalty-cards/by-number/9999999");
  EXPECT_EQ(missing.status, 404);
  // The number is well formed but was never issued, so this is a plain miss with a code of its
  // own.
  EXPECT_EQ(missing.json_body()["code"], "LOYALTY_CARD_NOT_FOUND");
}

}  // namespace
}  // namespace verbix::backend::test
