// The pure selling rules as tables of cases: a product's price under a price
// list, line amounts, and telling a repeated sale from a different one.
#include <gtest/gtest.h>

#include "rules/amounts.h"
#include "rules/price_rule.h"
#include "rules/sale_request.h"

namespace verbix::backend {
namespace {

// The type picks the base, and the price is base × (100 − percent) / 100, rounded half up and held
// at zero or above. A retail price of 20000 less 10 % gives 18000. A negative percentage is a
// markup: 11000 at -30 gives 14300.
TEST(PriceRule, ExplicitPriceWinsElseTheBaseLessThePercentageNeverBelowZero) {
  struct Case {
    const char* type;
    double percent;
    std::int64_t retail, cost;
    // Empty means that the list sets no price for this product, which is different from 0. Only
    // the empty case goes on to the percentage.
    std::optional<std::int64_t> explicit_price;
    std::int64_t price;
    const char* source;
  };
  // In the first two rows the percentage alone would give 18000, so 15000 and 0 can only come from
  // the explicit price. The source tells the two ways apart even when both give 0.
  for (const Case& c : {
           Case{"retail", 10, 20000, 11000, 15000, 15000, "item"},  // explicit wins
           Case{"retail", 10, 20000, 11000, 0, 0, "item"},          // even an explicit 0
           Case{"retail", 10, 20000, 11000, std::nullopt, 18000, "discount"},
           Case{"cost", 0, 20000, 11000, std::nullopt, 11000, "discount"},
           Case{"wholesale", -30, 20000, 11000, std::nullopt, 14300, "discount"},
           Case{"unknown", 0, 20000, 11000, std::nullopt, 20000, "discount"},  // retail base
           Case{"retail", 10, 25, 0, std::nullopt, 23, "discount"},    // 22.5 rounds half up
           Case{"retail", 12.5, 25, 0, std::nullopt, 22, "discount"},  // 21.875
           Case{"retail", 33.33, 3, 0, std::nullopt, 2, "discount"},   // 2.0001
           Case{"retail", 100, 20000, 0, std::nullopt, 0, "discount"},
           Case{"retail", 150, 20000, 0, std::nullopt, 0, "discount"},  // never below 0
           Case{"cost", 10, 20000, 0, std::nullopt, 0, "discount"},     // no base, no price
           Case{"retail", 10, -500, 0, std::nullopt, 0, "discount"},
       }) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.percent) + " % of " +
                 std::to_string(c.retail) + "/" + std::to_string(c.cost));
    ListPrice got = list_price(c.type, c.percent, c.retail, c.cost, c.explicit_price);
    EXPECT_EQ(got.price, c.price);
    EXPECT_EQ(got.source, c.source);
  }
}

TEST(LineAmounts, GrossIsPriceTimesQuantityRoundedHalfUp) {
  struct Case {
    // Quantities are in thousandths, so 1500 means 1.5 and 1 is the smallest step.
    std::int64_t price, qty_milli, gross;
  };
  // The last digit shows the rounding: 1001 × 0.5 is 500.5 and becomes 501, 999 × 0.001 is 0.999
  // and becomes 1, and 333 × 0.001 is 0.333 and becomes 0. A line with a real quantity can
  // therefore have a gross of zero.
  for (const Case& c : {Case{15000, 3000, 45000}, Case{2000, 1500, 3000}, Case{1001, 500, 501},
                        Case{999, 1, 1}, Case{333, 1, 0}, Case{0, 5000, 0}}) {
    EXPECT_EQ(line_gross(c.price, c.qty_milli), c.gross) << c.price << " × " << c.qty_milli;
  }
  // The text form uses a decimal comma and drops trailing zeros, so 2500 thousandths read as 2,5.
  EXPECT_EQ(qty_text(2500), "2,5");
  // The whole part of -0.5 is zero and carries no sign of its own, so the minus has to be written
  // separately.
  EXPECT_EQ(qty_text(-500), "-0,5");
  EXPECT_EQ(qty_json(3000), json(3));
  EXPECT_EQ(sum_text(1370000), "1 370 000 сум");
}

json sale(json items, json payments, json extra = json::object()) {
  json body = {
      {"clientSaleId", "sale-1"}, {"items", items}, {"payments", payments}, {"total", 45000}};
  // Extra keys are written last, so a key that is already in the body, such as total, would be
  // replaced and not duplicated.
  for (const auto& [k, v] : extra.items()) body[k] = v;
  return body;
}

TEST(SameSale, ARepeatMatchesOnLinesPaymentsAndTotalOnly) {
  json items = json::array({{{"type", "product"},
                             {"productId", 7},
                             {"qty", 3},
                             {"price", 15000},
                             {"discount", 0},
                             {"name", "Роза"}}});
  json payments = json::array(
      {{{"method", "cash"}, {"amount", 45000}, {"amountBase", 45000}, {"currency", "UZS"}}});
  // The shift and the customer are in the first request so that a repeat can carry other values
  // for them and still count as the same sale.
  json first = sale(items, payments, {{"shiftId", "local-shift-1"}, {"customerId", 5}});

  // The body is taken by value, so each case changes its own copy and the first sale stays intact.
  // Writing through a pointer also creates what is absent: "/items/1" is one past the only line,
  // so it appends a second one.
  auto with = [](json body, const std::string& pointer, json value) {
    body[json::json_pointer(pointer)] = std::move(value);
    return body;
  };
  struct Case {
    const char* what;
    json repeat;
    bool same;
  };
  // The rows up to the display field change only how a value is written or a field that is not
  // compared. Each later row changes one compared value. The total stays 45000 in all but the
  // last, so a differing line or payment has to be noticed by itself and not through the total.
  for (const Case& c : {
           Case{"the same body", first, true},
           Case{"quantity 3.0 for 3", with(first, "/items/0/qty", 3.0), true},
           Case{"product id as text", with(first, "/items/0/productId", "7"), true},
           Case{"shift mapped by the queue", with(first, "/shiftId", 41), true},
           Case{"customer id as text", with(first, "/customerId", "5"), true},
           Case{"a display field", with(first, "/items/0/name", "Роза красная"), true},
           Case{"another quantity", with(first, "/items/0/qty", 2), false},
           Case{"another price", with(first, "/items/0/price", 14000), false},
           Case{"a discount", with(first, "/items/0/discount", 1000), false},
           Case{"another product", with(first, "/items/0/productId", 8), false},
           Case{"an extra line", with(first, "/items/1", first["items"][0]), false},
           Case{"another method", with(first, "/payments/0/method", "card"), false},
           Case{"another amount", with(first, "/payments/0/amountBase", 40000), false},
           Case{"another currency", with(first, "/payments/0/currency", "USD"), false},
           Case{"another total", with(first, "/total", 40000), false},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(same_sale(first, c.repeat), c.same);
  }
}

TEST(SaleRequest, ForeignPaymentsWithoutARateOrBaseUseTheConfiguredRate) {
  store::CurrencyConfig rates;
  // This rate is the fallback for a dollar payment that brings neither its own rate nor a base
  // amount.
  rates.usd_rate = 12600;
  json body = sale(json::array({{{"type", "product"},
                                 {"productId", 7},
                                 {"qty", 1},
                                 {"price", 126000},
                                 {"name", "Пион"}}}),
                   json::array({{{"method", "cash"}, {"amount", 10}, {"currency", "usd"}},
                                {{"method", "cash"},
                                 {"amount", 12.5},
                                 {"currency", "USD"},
                                 {"exchangeRate", 12000},
                                 {"amountBase", 150000}}}));
  // The first payment takes the fallback: 10 dollars × 12600 gives 126000. The second brings its
  // own rate and base amount, 12.5 × 12000 = 150000, and must keep both although the configured
  // rate differs.
  auto read = read_sale_request(Fields::body(body), rates);
  // The checks below read through the result, so the test has to stop here if the request was
  // refused.
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->payments.size(), 2u);
  // The request says "usd" in lower case. The code is stored in capitals, so later comparisons see
  // one spelling.
  EXPECT_EQ(read->payments[0].currency, "USD");
  EXPECT_EQ(read->payments[0].amount, 1000);  // cents
  EXPECT_EQ(read->payments[0].exchange_rate, 12600);
  EXPECT_EQ(read->payments[0].amount_base, 126000);
  // Foreign amounts are kept in cents, so 12.5 dollars become the whole number 1250 and no
  // fraction is stored.
  EXPECT_EQ(read->payments[1].amount, 1250);
  EXPECT_EQ(read->payments[1].exchange_rate, 12000);
  EXPECT_EQ(read->payments[1].amount_base, 150000);  // as the till computed it

  struct Refusal {
    const char* pointer;
    json value;
    const char* field;
  };
  // Each row spoils one value of the body accepted above, so the refusal can only come from that
  // value. The reported field is the same path written with dots and no leading slash, with lines
  // and payments counted from 0.
  for (const Refusal& r :
       {Refusal{"/payments/0/currency", "EUR", "payments.0.currency"},
        Refusal{"/payments/0/amount", -1, "payments.0.amount"},
        Refusal{"/items/0/qty", 0, "items.0.qty"}, Refusal{"/items/0/type", "gift", "items.0.type"},
        Refusal{"/total", -5, "total"}, Refusal{"/items", json::array(), "items"}}) {
    SCOPED_TRACE(r.pointer);
    // A fresh copy for each row keeps one bad value from leaking into the next.
    json bad = body;
    bad[json::json_pointer(r.pointer)] = r.value;
    auto refused = read_sale_request(Fields::body(bad), rates);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, 400);
    EXPECT_EQ(refused.error().extra["field"], r.field);
  }
}

}  // namespace
}  // namespace verbix::backend
