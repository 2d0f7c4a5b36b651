// The catalog's search and paging, price resolution by a client price list,
// quick product creation, and finance operations moving balances, through
// real sockets.
#include <gtest/gtest.h>

#include "server/selling_fixture.h"
#include "store/currency_repository.h"
#include "store/finance_repository.h"
#include "store/pricing_repository.h"

namespace verbix::backend::test {
namespace {

// Keeps the order of the reply, so comparing the result also checks the sorting.
std::vector<std::string> names(const json& products) {
  std::vector<std::string> out;
  for (const json& p : products) out.push_back(p["name"]);
  return out;
}

TEST(Catalog, SearchFindsCodesExactlyAndWordsInAnyCaseAndSpacing) {
  Shop shop;
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  // With no query the products come sorted by name. Words are found in any case, and "60см" finds
  // "60 см" because blanks do not count. A category query matches either the category or the
  // subcategory, and a search with no match gives an empty list, not an error.
  for (const Case& c : {
           Case{"",
                {"Лента атласная 25 мм", "Роза Фридом 60 см", "Сборка букета",
                 "Тюльпан Стронг Голд"}},
           Case{"q=%D0%A0%D0%9E%D0%97%D0%90", {"Роза Фридом 60 см"}},  // РОЗА
           Case{"q=60%D1%81%D0%BC", {"Роза Фридом 60 см"}},            // 60см
           Case{"q=4780000000017", {"Тюльпан Стронг Голд"}},           // maker's barcode
           Case{"q=2100000010001", {"Роза Фридом 60 см"}},             // internal barcode
           Case{"category=%D0%A6%D0%B2%D0%B5%D1%82%D1%8B",
                {"Роза Фридом 60 см", "Тюльпан Стронг Голд"}},
           Case{"category=%D0%A0%D0%BE%D0%B7%D1%8B", {"Роза Фридом 60 см"}},  // the subcategory
           Case{"sort=price&direction=desc",
                {"Сборка букета", "Роза Фридом 60 см", "Тюльпан Стронг Голд",
                 "Лента атласная 25 мм"}},
           Case{"q=%D0%BA%D0%B0%D0%BA%D1%82%D1%83%D1%81", {}},  // кактус
       }) {
    SCOPED_TRACE(c.query);
    HttpReply reply = shop.call("GET", std::string("/api/products?") + c.query);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(names(reply.json_body()["products"]), c.found);
    // No query here sets a limit, so the total equals the number of names found.
    EXPECT_EQ(reply.json_body()["total"], c.found.size());
  }

  // Offset 1 skips the ribbon, first by name, and the limit takes the next two. The total still
  // counts all four, so a client can work out the number of pages.
  HttpReply page = shop.call("GET", "/api/products?limit=2&offset=1");
  EXPECT_EQ(names(page.json_body()["products"]),
            (std::vector<std::string>{"Роза Фридом 60 см", "Сборка букета"}));
  EXPECT_EQ(page.json_body()["total"], 4);

  HttpReply scanned = shop.call("GET", "/api/products/lookup?code=4780000000017");
  EXPECT_EQ(scanned.json_body()["product"]["id"], shop.ids.tulip);
  // An unknown code gives a null product in the reply.
  EXPECT_EQ(shop.call("GET", "/api/products/lookup?code=000").json_body()["product"], nullptr);
  // A direction that is not known is refused, not replaced by the default one.
  EXPECT_EQ(shop.call("GET", "/api/products?direction=sideways").status, 400);
}

TEST(Catalog, ANewProductHasNoStockAndCodesStayUnique) {
  Shop shop;
  json body = {{"name", "Пион Сара Бернар"},
               {"category", "Пионы"},
               {"price", 35000},
               {"cost", 19000},
               {"kind", "sale"}};
  HttpReply created = shop.call("POST", "/api/products", body);
  ASSERT_EQ(created.status, 200) << created.body;
  json product = created.json_body()["product"];
  // No article was sent, so one is assigned, and the internal barcode is built from it: 21000000
  // followed by 10004.
  EXPECT_EQ(product["sku"], "10004") << "the next free article";
  EXPECT_EQ(product["internalBarcode"], "2100000010004");
  EXPECT_EQ(product["category"], "Пионы");
  // Both stock figures are present as zero, though the new product has had no stock movement.
  EXPECT_EQ(product["stock"], 0);
  EXPECT_EQ(product["availableForSource"], 0);
  // The query is "пион" in small letters. It finds the product by its name right after the
  // creation.
  EXPECT_EQ(shop.call("GET", "/api/products?q=%D0%BF%D0%B8%D0%BE%D0%BD").json_body()["total"], 1);

  // Article 10001 belongs to the rose. A code chosen by the client is refused when taken, not
  // swapped for a free one.
  HttpReply clash = shop.call("POST", "/api/products",
                              {{"name", "Пион другой"}, {"price", 1000}, {"sku", "10001"}});
  EXPECT_EQ(clash.status, 409);
  EXPECT_EQ(clash.json_body()["code"], "PRODUCT_CODE_TAKEN");
  // Zero is not a price a product can be sold at, and the reply names the field so that a form can
  // point to it.
  HttpReply free_price =
      shop.call("POST", "/api/products", {{"name", "Пион бесплатный"}, {"price", 0}});
  EXPECT_EQ(free_price.status, 400);
  EXPECT_EQ(free_price.json_body()["field"], "price");

  // Only the name is sent. What the body leaves out keeps its value, so the price is still 35000
  // afterwards.
  HttpReply renamed =
      shop.call("PUT", "/api/products/" + product["id"].dump(), {{"name", "Пион Ред Чарм"}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(renamed.json_body()["product"]["price"], 35000);
  // Finding the product by a word of its new name shows that the search text was renewed together
  // with the name.
  EXPECT_EQ(shop.call("GET", "/api/products?q=%D1%87%D0%B0%D1%80%D0%BC").json_body()["total"],
            1);  // чарм
}

TEST(PriceLists, ResolutionFollowsTheRuleByPostAndByQuery) {
  std::int64_t corporate = 0;
  std::int64_t wholesale = 0;
  // The ids are made while the shop is being prepared and reach the test through the captured
  // variables, which are declared before the shop for that reason.
  Shop shop([&](store::Db& db, ShopIds& ids) {
    auto now = std::chrono::system_clock::now();
    corporate = store::insert_price_list(
        db, ids.organisation,
        {.name = "Корпоративный", .price_type = "retail", .discount_percent = 10}, now);
    // The rose gets a price of its own in a list that also has a general discount, so that the
    // order of the two can be checked.
    store::set_price_list_item(db, corporate, ids.rose, 12500);
    // For the wholesale type the percentage is taken from the cost and its sign is turned: minus
    // 30 means 30 % on top.
    wholesale = store::insert_price_list(
        db, ids.organisation,
        {.name = "Оптовый", .price_type = "wholesale", .discount_percent = -30}, now);
  });
  const ShopIds& ids = shop.ids;
  HttpReply lists = shop.call("GET", "/api/client-price-lists");
  ASSERT_EQ(lists.json_body()["priceLists"].size(), 2u);
  EXPECT_EQ(lists.json_body()["priceLists"][0]["items"],
            json::array({{{"productId", ids.rose}, {"price", 12500}}}));

  // The rose is asked for twice. Three ids give two rows, in the order of first mention.
  HttpReply posted =
      shop.call("POST", "/api/client-price-lists/resolve-prices",
                {{"priceListId", corporate}, {"productIds", {ids.rose, ids.tulip, ids.rose}}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  json rows = posted.json_body()["prices"];
  ASSERT_EQ(rows.size(), 2u);
  // The price set for the product wins over the list's discount, and the discount is not taken off
  // it as well.
  EXPECT_EQ(rows[0]["price"], 12500);
  EXPECT_EQ(rows[0]["source"], "item");
  EXPECT_EQ(rows[0]["explicitPrice"], 12500);
  EXPECT_EQ(rows[1]["price"], 8100);  // 9 000 less 10 %
  EXPECT_EQ(rows[1]["source"], "discount");
  EXPECT_EQ(posted.json_body()["priceList"]["id"], corporate);

  // The same rule over GET, with the ids as one list separated by commas.
  HttpReply queried = shop.call(
      "GET", "/api/client-price-lists/resolve-prices?priceListId=" + std::to_string(wholesale) +
                 "&productIds=" + std::to_string(ids.tulip) + "," + std::to_string(ids.ribbon));
  ASSERT_EQ(queried.status, 200) << queried.body;
  EXPECT_EQ(queried.json_body()["prices"][0]["price"], 6500);  // cost 5 000 + 30 %
  EXPECT_EQ(queried.json_body()["prices"][1]["price"], 0) << "no cost, no wholesale price";

  // An unknown price list is reported as not found and does not fall back to retail prices.
  EXPECT_EQ(
      shop.call("POST", "/api/client-price-lists/resolve-prices", {{"priceListId", 999999}}).status,
      404);
}

TEST(Finance, OperationsMoveBalancesOnceAndForeignMoneyUsesTheConfiguredRate) {
  std::int64_t drawer = 0;
  Shop shop([&](store::Db& db, ShopIds& ids) {
    // The dollar rate comes from this configuration; the operations below never send one.
    store::save_currency_config(db, ids.organisation,
                                {.multi_currency_enabled = true, .usd_rate = 12650});
    // No opening amount is given, so the balance checked later is made up of the operations alone.
    drawer = store::insert_finance_balance(
        db, ids.organisation, {.branch_id = ids.branch, .name = "Касса наличные - Филиал"});
  });
  json cash_in = {
      {"type", "income"},  {"toBalanceId", drawer},        {"amount", 50000},
      {"currency", "UZS"}, {"clientOperationId", "fin-1"}, {"counterparty", "Касса: Касса"}};
  HttpReply in = shop.call("POST", "/api/finance/operations", cash_in);
  ASSERT_EQ(in.status, 200) << in.body;
  // Exactly the same body, with the same clientOperationId, is answered as a replay. The balance
  // checked below shows that the money moved only once.
  EXPECT_EQ(shop.call("POST", "/api/finance/operations", cash_in).json_body()["replayed"], true);

  json usd_out = {{"type", "expense"},
                  {"fromBalanceId", drawer},
                  {"amount", 2},
                  {"currency", "USD"},
                  {"clientOperationId", "fin-2"}};
  HttpReply out = shop.call("POST", "/api/finance/operations", usd_out);
  ASSERT_EQ(out.status, 200) << out.body;
  EXPECT_EQ(out.json_body()["operation"]["exchangeRate"], 12650);
  // 2 dollars at 12650 make 25300 in base currency, and that is what leaves the balance.
  EXPECT_EQ(out.json_body()["operation"]["amountBase"], 25300);

  HttpReply workspace = shop.call("GET", "/api/finance");
  ASSERT_EQ(workspace.status, 200);
  // 50000 - 25300 = 24700. Had the repeated income been counted again, the balance would be 74700.
  EXPECT_EQ(workspace.json_body()["balances"][0]["balance"], 50000 - 25300);
  EXPECT_EQ(workspace.json_body()["operations"].size(), 2u);

  struct Refusal {
    json body;
    const char* text;
  };
  // The first body has a balance but no amount. The other two have an amount but lack the balance
  // their type needs: an expense must say where money is taken from, an income where it goes.
  for (const Refusal& r :
       {Refusal{{{"type", "income"},
                 {"toBalanceId", drawer},
                 {"amount", 0},
                 {"clientOperationId", "fin-3"}},
                "Укажите сумму операции"},
        Refusal{{{"type", "expense"}, {"amount", 100}, {"clientOperationId", "fin-4"}},
                "Выберите баланс списания"},
        Refusal{{{"type", "income"}, {"amount", 100}, {"clientOperationId", "fin-5"}},
                "Выберите баланс зачисления"}}) {
    HttpReply refused = shop.call("POST", "/api/finance/operations", r.body);
    // Any client error status will do; the exact message is what a cashier sees, so that is
    // compared word for word.
    EXPECT_GE(refused.status, 400);
    EXPECT_LT(refused.status, 500);
    EXPECT_EQ(refused.json_body()["error"], r.text);
  }

  // Read after the three refusals, so the figures also show that none of them was recorded.
  HttpReply report = shop.call("GET", "/api/reports/currency");
  ASSERT_EQ(report.status, 200) << report.body;
  // Each currency is reported in its own units, so the dollar row shows 2 and not 25300. The rows
  // come in order of currency code.
  json expected_rows =
      json::array({{{"currency", "USD"}, {"income", 0}, {"expense", 2.0}, {"profit", -2.0}},
                   {{"currency", "UZS"}, {"income", 50000}, {"expense", 0}, {"profit", 50000}}});
  EXPECT_EQ(report.json_body()["rows"], expected_rows);
  // Only the consolidated figure converts to base currency, and it agrees with the balance above:
  // 24700.
  EXPECT_EQ(report.json_body()["consolidated"]["profit"], 50000 - 25300);
}

}  // namespace
}  // namespace verbix::backend::test
