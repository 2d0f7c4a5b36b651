// Selling through real sockets: one sale moves stock, the shift and the
// customer together; a repeat replays and moves nothing; a repeat of another
// sale under the same key, and every business refusal, are 4xx that leave the
// store as it was.
#include <gtest/gtest.h>

#include "server/selling_fixture.h"
#include "store/catalog_repository.h"
#include "store/loyalty_repository.h"
#include "store/stock_repository.h"
#include "support/printing_tills.h"

namespace verbix::backend::test {
namespace {

// Sends sales, shifts, reservations and print requests to a running test shop and checks both the
// answers and the rows left in the database. Every test builds its own shop, the refusal table one
// per case, so balances and counts start from the same fixture state. A shift is opened before
// selling, except where its absence is the point. Stock is read in thousandths, so 10 roses are
// 10000, while requests and answers carry plain quantities. mixed_sale gives the selling, repeat
// and reprint tests one common receipt.
std::string id(std::int64_t value) {
  return std::to_string(value);
}

// 3 roses, 1.5 m of ribbon and the making of the bouquet for the carded
// customer, paid in cash, by card, with bonus and partly in debt.
json mixed_sale(const SellingShop& shop, const std::string& key) {
  const ShopIds& ids = shop.ids;
  // The lines make 45 000 + 3 000 + 30 000 = 78 000 and the payments 30 000 + 20 000 + 10 000 + 18
  // 000 = 78 000. The accrual is 3 % of that, 2 340. These must move together, or the server
  // refuses the sale before the tests reach what they check. Bonus travels as a card payment with
  // its own method code.
  return sale(key,
              {line(ids.rose, 3, 15000), line(ids.ribbon, 1.5, 2000),
               line(ids.service, 1, 30000, "service")},
              {payment("cash", 30000), payment("card", 20000, "uzcard"),
               payment("card", 10000, "bonus"), payment("debt", 18000)},
              78000,
              {{"customerId", ids.carded}, {"bonusAccrual", 2340}, {"paymentMethod", "mixed"}});
}

TEST(Sales, ASaleMovesStockShiftTotalsAndTheCustomerTogether) {
  SellingShop shop;
  const ShopIds& ids = shop.ids;
  auto shift = shop.open_shift();
  HttpReply reply = shop.call("POST", "/api/sales", mixed_sale(shop, "sale-1"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  json answer = reply.json_body();
  EXPECT_EQ(answer["replayed"], false);
  // A reference into answer, which is why the parsed body is kept in a variable of its own.
  const json& sold = answer["sale"];
  EXPECT_GT(sold["id"].get<std::int64_t>(), 0);
  EXPECT_EQ(sold["number"], 1);
  EXPECT_EQ(sold["shiftId"], shift);
  EXPECT_EQ(sold["total"], 78000);
  EXPECT_EQ(sold["goodsTotal"], 78000);
  // Taken on the whole 78 000, with the parts paid in bonus and in debt included.
  EXPECT_EQ(sold["bonusAccrued"], 2340);
  ASSERT_EQ(sold["items"].size(), 3u);
  // Lines come back in request order, each with its server id.
  EXPECT_EQ(sold["items"][0]["productId"], ids.rose);
  EXPECT_EQ(sold["items"][1]["qty"], 1.5);
  EXPECT_EQ(sold["items"][1]["total"], 3000);
  EXPECT_EQ(sold["items"][2]["type"], "service");
  // Ids grow in the order of the request, so sorting by id gives the lines back as they were sent.
  EXPECT_LT(sold["items"][0]["id"].get<std::int64_t>(), sold["items"][1]["id"].get<std::int64_t>());
  EXPECT_EQ(sold["payments"][2]["methodCode"], "bonus");

  // 10 roses less 3 leave 7, and the ribbon loses 1 500 thousandths for its 1.5 m.
  EXPECT_EQ(shop.stock(ids.rose), 7000);
  EXPECT_EQ(shop.stock(ids.ribbon), 48500);
  EXPECT_EQ(shop.stock(ids.service), -1) << "services hold no stock";

  HttpReply current = shop.call("GET", "/api/shifts/current");
  json totals = current.json_body()["shift"]["totals"];
  // Cash, card and debt add up to 68 000. The 10 000 missing from the total of 78 000 is the
  // bonus, which counts in the total but not as card money.
  EXPECT_EQ(totals["cash"], 30000);
  EXPECT_EQ(totals["card"], 20000) << "bonus is not card money";
  EXPECT_EQ(totals["debt"], 18000);
  EXPECT_EQ(totals["total"], 78000);
  EXPECT_EQ(totals["checks"], 1);

  // Bonus comes off the card first (6 000), the rest off the customer's own
  // bonuses; the accrual lands on the card.
  std::string customer = "FROM customers WHERE id = " + id(ids.carded);
  EXPECT_EQ(shop.number("SELECT debt_balance AS n " + customer), 18000);
  // The payment of 10 000 takes the card's 6 000 and then 4 000 of the customer's 8 000.
  EXPECT_EQ(shop.number("SELECT bonuses AS n " + customer), 4000);
  // The card was emptied by the payment, so what it holds now is the new accrual alone.
  EXPECT_EQ(shop.number("SELECT bonus_balance AS n FROM loyalty_cards WHERE id = " + id(ids.card)),
            2340);
  EXPECT_EQ(shop.number("SELECT purchases_count AS n " + customer), 1);
  EXPECT_EQ(shop.number("SELECT total_spent AS n " + customer), 78000);
  // The debt journal has to end on the same 18 000 as the balance in the customer's row, or the
  // two would tell different debts.
  EXPECT_EQ(shop.number("SELECT balance_after AS n FROM customer_debt_entries WHERE type = 'charge'"
                        " AND sale_id = " +
                        sold["id"].dump()),
            18000);

  // Opening the shift publishes too, so events of the shifts module are skipped. What remains is
  // compared as a whole list: an extra event, a missing one or another order fails.
  auto events = shop.server.published();
  std::vector<std::string> names;
  for (const auto& e : events) {
    if (e.module != "shifts") names.push_back(e.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"sale:created", "stock:changed"}));
  for (const auto& e : events) {
    if (e.module != "shifts") {
      EXPECT_EQ(e.source_client_id, "client-a");
    }
  }

  HttpReply listed = shop.call("GET", "/api/sales");
  ASSERT_EQ(listed.status, 200);
  ASSERT_EQ(listed.json_body()["sales"].size(), 1u);
  // Compared whole, so the list and the answer to the sale must describe it alike in each field.
  EXPECT_EQ(listed.json_body()["sales"][0], sold);
}

TEST(Sales, ARepeatReplaysTheFirstAnswerAndMovesNothing) {
  SellingShop shop;
  shop.open_shift();
  json body = mixed_sale(shop, "sale-1");
  HttpReply first = shop.call("POST", "/api/sales", body);
  ASSERT_EQ(first.status, 200) << first.body;
  // Counted before the repeat, so that a replay which publishes anything shows at the end.
  auto events = shop.server.published().size();

  // The queue re-sends with the shift id it mapped and the customer id as text.
  json resent = body;
  // The repeat is not the same text as the first request: it carries a shift id, and the
  // customer's number as a string. It still has to be recognised as the same sale.
  resent["shiftId"] = first.json_body()["sale"]["shiftId"];
  resent["customerId"] = std::to_string(shop.ids.carded);
  HttpReply again = shop.call("POST", "/api/sales", resent);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json_body()["replayed"], true);
  EXPECT_EQ(again.json_body()["sale"], first.json_body()["sale"]);

  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM sales"), 1);
  EXPECT_EQ(shop.stock(shop.ids.rose), 7000);
  // The shift must not count the receipt twice, any more than the stock or the debt below.
  EXPECT_EQ(shop.number("SELECT checks AS n FROM cash_shifts"), 1);
  EXPECT_EQ(
      shop.number("SELECT debt_balance AS n FROM customers WHERE id = " + id(shop.ids.carded)),
      18000);
  EXPECT_EQ(shop.server.published().size(), events);
}

TEST(Sales, ARepeatOfAnotherSaleUnderTheSameKeyIsRefusedWithTheStoredSale) {
  SellingShop shop;
  shop.open_shift();
  json body =
      sale("sale-1", {line(shop.ids.rose, 2, 15000)}, {payment("card", 30000, "uzcard")}, 30000);
  HttpReply first = shop.call("POST", "/api/sales", body);
  ASSERT_EQ(first.status, 200) << first.body;

  // The card payment's answer was lost; the customer took one rose and paid cash.
  struct Case {
    // Names the case in the trace of a failure.
    const char* what;
    json repeat;
  };
  // Lines, total and payments are changed together, so this sale adds up by itself and only the
  // reused key can refuse it.
  json fewer = body;
  fewer["items"][0]["qty"] = 1;
  fewer["total"] = 15000;
  fewer["payments"] = {payment("cash", 15000)};
  // The goods and the total stay as they were; a different way of paying is enough to make it
  // another sale.
  json other_method = body;
  other_method["payments"] = {payment("cash", 30000)};
  // The total is left at 30 000 though the lines now make 39 000. The answer still has to be about
  // the key, so the key is looked at before the sums.
  json extra_line = body;
  extra_line["items"].push_back(line(shop.ids.tulip, 1, 9000));
  for (const Case& c : {Case{"fewer roses, paid in cash", fewer},
                        Case{"paid otherwise", other_method}, Case{"another line", extra_line}}) {
    SCOPED_TRACE(c.what);
    HttpReply refused = shop.call("POST", "/api/sales", c.repeat);
    EXPECT_EQ(refused.status, 409);
    json answer = refused.json_body();
    EXPECT_EQ(answer["code"], "SALE_KEY_REUSED");
    EXPECT_EQ(answer["sale"], first.json_body()["sale"]);
    // Worded so the till's queue keeps the operation among its failures.
    std::string text = answer["error"];
    // The search respects case and finds parts of words: "смен" catches the Russian word for a
    // shift in its various endings.
    for (const char* phrase : {"already processed", "sale was already", "не совпадает", "смен"}) {
      EXPECT_EQ(text.find(phrase), std::string::npos) << phrase;
    }
  }
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM sales"), 1);
  // Two roses went with the first sale, and none of the three refused repeats took or gave back
  // any.
  EXPECT_EQ(shop.stock(shop.ids.rose), 8000);
}

TEST(Sales, BusinessRefusalsAre4xxWithACodeAndRussianTextAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    bool open_shift;
    // A function and not a ready body, because each case gets a new shop and its ids are known
    // only once that shop exists.
    std::function<json(const ShopIds&)> body;
    int status;
    const char* code;
    // A part of the message; the loop searches for it inside the error text.
    const char* text;
  };
  const std::vector<Case> cases = {
      {"no open shift", false,
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 1, 15000)}, {payment("cash", 15000)}, 15000);
       },
       409, "SHIFT_NOT_OPEN", "Смена на этой кассе не открыта"},
      {"more roses than there are", true,
       [](const ShopIds& ids) {
         // Each line fits the 10 roses in stock and only their sum, 11, does not, so quantities
         // must be added up per product before the check.
         return sale("s", {line(ids.rose, 6, 15000), line(ids.rose, 5, 15000)},
                     {payment("cash", 165000)}, 165000);
       },
       409, "INSUFFICIENT_STOCK",
       "Недостаточно остатка: «Роза Фридом 60 см» — доступно 10 шт., в чеке 11 шт."},
      {"debt without a customer", true,
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 1, 15000)}, {payment("debt", 15000)}, 15000);
       },
       422, "CUSTOMER_REQUIRED", "Для продажи в долг нужен клиент"},
      {"bonus without a customer", true,
       [](const ShopIds& ids) {
         return sale("s", {line(ids.rose, 1, 15000)}, {payment("card", 15000, "bonus")}, 15000);
       },
       422, "CUSTOMER_REQUIRED", "Для оплаты бонусами нужен клиент"},
      {"more bonus than card and bonuses hold", true,
       [](const ShopIds& ids) {
         // The shop's 3 % bonus campaign accrues 450, so only the balance can refuse.
         return sale("s", {line(ids.rose, 1, 15000)}, {payment("card", 15000, "bonus")}, 15000,
                     {{"customerId", ids.carded}, {"bonusAccrual", 450}});
       },
       422, "BONUS_INSUFFICIENT", "Недостаточно бонусов у клиента"},
      {"payments short of the total", true,
       [](const ShopIds& ids) {
         // The total is right for the lines, 15 000 + 9 000 = 24 000, so the only thing wrong is
         // the payment, 9 000 short.
         return sale("s", {line(ids.rose, 1, 15000), line(ids.tulip, 1, 9000)},
                     {payment("cash", 15000)}, 24000);
       },
       422, "PAYMENT_TOTAL_MISMATCH", "Сумма оплат 15 000 сум расходится с итогом чека 24 000 сум"},
      {"a product the catalog lacks", true,
       [](const ShopIds&) {
         return sale("s", {line(999999, 1, 15000)}, {payment("cash", 15000)}, 15000);
       },
       422, "PRODUCT_NOT_FOUND", "не найден в каталоге"},
      {"a customer of nobody", true,
       [](const ShopIds& ids) {
         // Lines, payment and total agree, which leaves the unknown customer as the one reason to
         // refuse.
         return sale("s", {line(ids.rose, 1, 15000)}, {payment("cash", 15000)}, 15000,
                     {{"customerId", 999999}});
       },
       422, "CUSTOMER_NOT_FOUND", "Клиент не найден"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so nothing an earlier refusal left behind can hide or cause a
    // failure here.
    SellingShop shop;
    if (c.open_shift) shop.open_shift();
    HttpReply reply = shop.call("POST", "/api/sales", c.body(shop.ids));
    EXPECT_EQ(reply.status, c.status) << reply.body;
    json answer = reply.json_body();
    EXPECT_EQ(answer["code"], c.code);
    EXPECT_NE(answer["error"].get<std::string>().find(c.text), std::string::npos)
        << answer["error"];
    EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM sales"), 0);
    // A refused sale must not hold its key either: the till may send it again under the same one
    // once the cause is gone.
    EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM idempotency WHERE route = 'POST /api/sales'"),
              0);
    EXPECT_EQ(shop.stock(shop.ids.rose), 10000);
    // Matters above all for the bonus case, where 15 000 is asked of 6 000 on the card and 8 000
    // of the customer's own: a sale refused halfway would have emptied one of them.
    EXPECT_EQ(shop.number("SELECT bonuses AS n FROM customers WHERE id = " + id(shop.ids.carded)),
              8000);
  }
}

// A shift the server knows is checked and refused by name, never swapped for the open one. Only an
// id it cannot resolve, or none, falls back.
TEST(Sales, AClosedOrForeignShiftIsRefusedAndAnUnmappedShiftFallsBackToTheOpenOne) {
  SellingShop shop;
  auto first = shop.open_shift();
  ASSERT_EQ(shop.call("POST", "/api/shifts/" + id(first) + "/close", {{"closingCash", 0}}).status,
            200);
  // Open, but on another till, so the refusal below is about the register and not about a closed
  // shift.
  auto other_register = shop.open_shift("till-b");
  HttpReply reopened = shop.call("POST", "/api/shifts/open", {{"clientShiftId", "shift-a2"}});
  auto second = reopened.json_body()["shift"]["id"].get<std::int64_t>();

  // The shift id is passed as json because the cases send a number, a text and a null.
  auto sell = [&](const std::string& key, json shift_id) {
    return shop.call("POST", "/api/sales",
                     sale(key, {line(shop.ids.tulip, 1, 9000)}, {payment("cash", 9000)}, 9000,
                          {{"shiftId", shift_id}}));
  };
  HttpReply closed = sell("s-1", first);
  EXPECT_EQ(closed.status, 409);
  EXPECT_EQ(closed.json_body()["code"], "SHIFT_CLOSED");
  HttpReply foreign = sell("s-2", other_register);
  EXPECT_EQ(foreign.status, 409);
  EXPECT_EQ(foreign.json_body()["code"], "SHIFT_OTHER_REGISTER");
  for (json unmapped : {json("local-shift-1700000000000-abc123"), json(nullptr)}) {
    // The dumped value makes the key differ between the two rounds. With one key the second would
    // be a repeat of the first and prove nothing about its shift id.
    HttpReply sold = sell("s-" + unmapped.dump(), unmapped);
    ASSERT_EQ(sold.status, 200) << sold.body;
    // The shift opened last on this till, neither the closed one nor the other till's.
    EXPECT_EQ(sold.json_body()["sale"]["shiftId"], second);
  }
}

TEST(Sales, OtherTillsReservationsCountAgainstStockUntilTheyLapse) {
  SellingShop shop;
  shop.open_shift();
  auto reserve = [&](const std::string& token, const std::string& client, double qty) {
    json items = json::array();
    if (qty > 0) items.push_back({{"productId", shop.ids.rose}, {"qty", qty}, {"type", "product"}});
    return shop.call("POST", "/api/pos/cart-reservations",
                     {{"sourceClientId", client}, {"items", items}}, token);
  };
  // Together the two tills hold 8 + 2 = 10, the whole stock, so whatever till A can still sell is
  // its own hold.
  ASSERT_EQ(reserve("till-b", "client-b", 8).status, 200);
  ASSERT_EQ(reserve("till-a", "client-a", 2).status, 200);
  // Asks as client-a on till A's register; the server needs both to tell its own holds from those
  // of others.
  auto roses = [&] {
    HttpReply listed =
        shop.call("GET", "/api/products?q=10001&registerId=" + id(*shop.ids.a.register_id) +
                             "&sourceClientId=client-a");
    return listed.json_body()["products"][0];
  };
  json seen = roses();
  EXPECT_EQ(seen["stock"], 10);
  EXPECT_EQ(seen["reservedStock"], 10);
  EXPECT_EQ(seen["ownReservedStock"], 2);
  // Nothing is free for a newcomer, 10 - 10 = 0, while till A may count its own hold back in: 10 -
  // 8 = 2, which is the next figure.
  EXPECT_EQ(seen["availableStock"], 0);
  EXPECT_EQ(seen["availableForSource"], 2);

  json three = sale("s-1", {line(shop.ids.rose, 3, 15000)}, {payment("cash", 45000)}, 45000);
  HttpReply refused = shop.call("POST", "/api/sales", three);
  EXPECT_EQ(refused.status, 409);
  // The refusal tells the till how many it could sell, as a plain quantity and not in thousandths.
  EXPECT_EQ(refused.json_body()["available"], 2);

  // Till B stops refreshing: after the reservation lifetime its hold lapses.
  shop.server.set_now(std::chrono::system_clock::now() + std::chrono::seconds(121));
  // Only the server's clock was moved, so the test does not wait. With till B's 8 gone, all 3 can
  // be held.
  ASSERT_EQ(reserve("till-a", "client-a", 3).status, 200);
  // The very body refused above, key included, now goes through, so the refusal did not use the
  // key up.
  HttpReply sold = shop.call("POST", "/api/sales", three);
  ASSERT_EQ(sold.status, 200) << sold.body;
  // The sale took over what the till had reserved.
  EXPECT_EQ(shop.number(
                "SELECT COUNT(*) AS n FROM cart_reservations WHERE source_client_id = 'client-a'"),
            0);
  EXPECT_EQ(roses()["reservedStock"], 0);
  // 10 less the 3 sold; the lapsed hold of till B never touched the stock itself, only what was
  // available.
  EXPECT_EQ(roses()["stock"], 7);
}

TEST(Sales, ABranchThatSellsBelowZeroTakesStockNegative) {
  SellingShop shop(
      [](store::Db& db, ShopIds& ids) { store::set_allow_negative_stock(db, ids.branch, true); });
  shop.open_shift();
  HttpReply sold =
      shop.call("POST", "/api/sales",
                sale("s-1", {line(shop.ids.rose, 12, 15000)}, {payment("cash", 180000)}, 180000));
  ASSERT_EQ(sold.status, 200) << sold.body;
  // 10 - 12 = -2 roses. Without the branch's setting a sale beyond the stock is refused with
  // INSUFFICIENT_STOCK.
  EXPECT_EQ(shop.stock(shop.ids.rose), -2000);
}

// A reprint asked of another till prints the sale as it was stored.
TEST(Sales, AReprintPrintsTheStoredSale) {
  SellingShop shop;
  shop.open_shift();
  HttpReply sold = shop.call("POST", "/api/sales", mixed_sale(shop, "sale-1"));
  ASSERT_EQ(sold.status, 200) << sold.body;
  json stored = sold.json_body()["sale"];
  ASSERT_EQ(
      shop.call("POST", "/api/pos/print-agent/heartbeat", heartbeat_body(80), "till-b").status,
      200);

  // The reprint key is made from the sale id, so the second call, for another sale, is a request
  // of its own and not a repeat of the first.
  auto reprint = [&](const json& sale_id) {
    return shop.call("POST", "/api/pos/print-jobs/reprint",
                     {{"clientReprintId", "reprint-" + sale_id.dump()},
                      {"saleId", sale_id},
                      {"targetDeviceId", shop.ids.b.device_id}});
  };
  HttpReply queued = reprint(stored["id"]);
  ASSERT_EQ(queued.status, 200) << queued.body;
  json job = queued.json_body()["job"];
  EXPECT_EQ(job["saleId"], stored["id"]);
  EXPECT_EQ(job["payload"]["mode"], "reprint");
  // The reprint request sends only the sale's id, so lines, payments and total have to come from
  // the stored sale.
  EXPECT_EQ(job["payload"]["sale"]["items"], stored["items"]);
  EXPECT_EQ(job["payload"]["sale"]["payments"], stored["payments"]);
  EXPECT_EQ(job["payload"]["sale"]["total"], 78000);
  // The shop has made one sale, so the next id belongs to none.
  EXPECT_EQ(reprint(stored["id"].get<std::int64_t>() + 1).status, 404);
}

// A sale asking for a remote print queues the receipt with the sale; a target that cannot
// take it leaves the sale standing and says why.
TEST(Sales, APrintRequestQueuesTheReceiptOnTheTargetTill) {
  SellingShop shop;
  shop.open_shift();
  ASSERT_EQ(
      shop.call("POST", "/api/pos/print-agent/heartbeat", heartbeat_body(80), "till-b").status,
      200);
  // The target is json because the device id is sent once as text and once as a number, and both
  // forms have to be read.
  auto sell = [&](const std::string& key, const json& target) {
    json body = sale(key, {line(shop.ids.rose, 1, 15000)}, {payment("cash", 15000)}, 15000);
    body["printRequest"] = {{"enabled", true}, {"targetDeviceId", target}};
    return shop.call("POST", "/api/sales", body);
  };

  HttpReply printed = sell("sale-printed", id(shop.ids.b.device_id));
  ASSERT_EQ(printed.status, 200) << printed.body;
  json answer = printed.json_body();
  // Stops here if there is no job, with the whole body shown, since the lines below read inside
  // it.
  ASSERT_TRUE(answer.contains("printJob")) << printed.body;
  EXPECT_EQ(answer["printJob"]["saleId"], answer["sale"]["id"]);
  EXPECT_EQ(answer["printJob"]["payload"]["sale"]["total"], 15000);
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM print_jobs"), 1);

  // A device id nobody has. The status stays 200 because the sale itself is good; the trouble with
  // the printer comes in a field beside it.
  HttpReply nowhere = sell("sale-nowhere", shop.ids.b.device_id + 1000);
  ASSERT_EQ(nowhere.status, 200) << nowhere.body;
  EXPECT_EQ(nowhere.json_body()["printJobError"]["code"], "PRINT_TARGET_UNKNOWN");
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM sales"), 2);
  // Still the job of the first sale: the failed request left none behind.
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM print_jobs"), 1);
}

// A cashier whose discounts need an administrator still sells with what loyalty
// gives by itself (the card's percent, a rule's receipt discount, a campaign's
// gift unit); one sum more is a discount of the cashier's own and asks.
TEST(Sales, LoyaltyDiscountsNeedNoAdministratorAndOneSumMoreDoes) {
  // All the rules are set before the server takes a sale, and each case below runs against the
  // same set, so a new rule here can change what the other cases are allowed.
  SellingShop shop([](store::Db& db, ShopIds& ids) {
    db.query("UPDATE users SET admin_approval_permissions = ?2 WHERE id = ?1")
        .bind_all(*ids.a.user_id, json::array({"pos.sales.applyDiscount"}))
        .run();
    // Relies on the fixture having a category of exactly this name; renaming it there means
    // renaming it here.
    auto flowers = *store::find_category_id(db, ids.organisation, "Цветы", std::nullopt);
    store::insert_loyalty_rule(db, ids.organisation,
                               {.name = "Цветы −10 %",
                                .discount_value = 10,
                                .category_ids = json::array({std::to_string(flowers)})});
    // For every 2 bought a third is free, so 3 tulips at 9 000 earn one gift worth 9 000.
    store::insert_loyalty_rule(db, ids.organisation,
                               {.name = "Тюльпаны 2+1",
                                .type = "bundle",
                                .buy_qty = 2,
                                .get_qty = 1,
                                .product_ids = json::array({std::to_string(ids.tulip)})});
    // A rule of another branch gives nothing here.
    store::insert_loyalty_rule(db, ids.organisation,
                               {.name = "Ленты −50 % в другом филиале",
                                .discount_value = 50,
                                .branch_ids = json::array({std::to_string(ids.branch + 100)}),
                                .product_ids = json::array({std::to_string(ids.ribbon)})});
  });
  const ShopIds& ids = shop.ids;
  shop.open_shift();

  // Makes the line's total net of its discount: 3 tulips at 9 000 less 9 000 give 18 000. The gift
  // fields are added only for a positive gift quantity, so the last case sends a bare line
  // discount with no campaign to explain it.
  auto with_line_discount = [](json item, std::int64_t discount, double gift_qty = 0) {
    item["discount"] = discount;
    item["total"] =
        static_cast<std::int64_t>(item["price"].get<std::int64_t>() * item["qty"].get<double>()) -
        discount;
    if (gift_qty > 0) {
      item["promotionGiftQty"] = gift_qty;
      item["promotionGiftDiscount"] = discount;
    }
    return item;
  };
  struct Case {
    const char* what;
    json items;
    std::int64_t receipt_discount;
    json customer;
    int status;
  };
  const std::vector<Case> cases = {
      // 2 roses: 30 000; the card gives 5 % = 1 500, the flower rule 10 % = 3 000.
      {"the flower rule's 10 %", {line(ids.rose, 2, 15000)}, 3000, nullptr, 200},
      {"a sum beyond the rule", {line(ids.rose, 2, 15000)}, 3001, nullptr, 403},
      // 10 m of ribbon: 20 000, no rule of this branch; the card gives 5 %.
      {"the card's 5 %", {line(ids.ribbon, 10, 2000)}, 1000, ids.carded, 200},
      {"the card's 5 % and one more", {line(ids.ribbon, 10, 2000)}, 1001, ids.carded, 403},
      {"another branch's rule", {line(ids.ribbon, 10, 2000)}, 10000, nullptr, 403},
      {"a campaign's gift tulip",
       {with_line_discount(line(ids.tulip, 3, 9000), 9000, 1)},
       0,
       nullptr,
       200},
      {"a gift worth more than its unit",
       {with_line_discount(line(ids.tulip, 3, 9000), 9001, 1)},
       0,
       nullptr,
       403},
      {"a line discount without a campaign",
       {with_line_discount(line(ids.rose, 1, 15000), 100)},
       0,
       nullptr,
       403},
  };
  // The cases share one shop, so each needs its own key; otherwise a later one would be taken for
  // a reused key and not be judged by its discount.
  int index = 0;
  for (const Case& c : cases) {
    std::int64_t goods = 0;
    for (const json& item : c.items) {
      // A line that already has a total is counted net of its own discount; the others are price
      // times quantity.
      goods += item.contains("total")
                   ? item["total"].get<std::int64_t>()
                   : static_cast<std::int64_t>(item["price"].get<std::int64_t>() *
                                               item["qty"].get<double>());
    }
    const std::int64_t total = goods - c.receipt_discount;
    json extra = {{"discount", c.receipt_discount}};
    if (!c.customer.is_null()) {
      extra["customerId"] = c.customer;
      // Reckoned before the receipt discount: 10 m of ribbon give 20 000 * 3 / 100 = 600, not the
      // 570 that the 19 000 paid would give. A wrong accrual would be refused for itself and hide
      // the answer about the discount.
      extra["bonusAccrual"] = goods * 3 / 100;  // the shop's 3 % campaign, on the line nets
    }
    json body =
        sale("loyalty-" + std::to_string(index++), c.items, {payment("cash", total)}, total, extra);
    HttpReply reply = shop.call("POST", "/api/sales", body);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    if (c.status == 403) {
      // The code shows that the sale waits for an administrator, and was not refused for its sums
      // or some other right.
      EXPECT_EQ(reply.json_body()["code"], "ADMIN_APPROVAL_REQUIRED") << c.what;
    }
  }
}

}  // namespace
}  // namespace verbix::backend::test
