// Every row of the shared sale figures table against the backend's own figure
// rule: the till's arithmetic is held to the same rows by the UI's tests.
#include <gtest/gtest.h>

#include <fstream>

#include "common/json.h"
#include "core/money.h"
#include "rules/sale_figures.h"

namespace verbix::backend {
namespace {

// The check here is an EXPECT because gtest's fatal assertions need a function that returns void.
// If the file is missing, the parse then throws on the empty input and ends the test.
json table() {
  std::ifstream file(std::string(VERBIX_RULES_DIR) + "/cases/sale_figures.json");
  EXPECT_TRUE(file.good()) << "the case table is missing";
  return json::parse(file);
}

// Turns a table number into whole minor units: at scale 3 a quantity of 1.5 becomes 1500. A value
// that does not convert is reported and carried on as 0, since this function must return
// something.
std::int64_t minor(const json& value, int scale) {
  auto converted = to_minor(value, scale);
  EXPECT_TRUE(converted.has_value()) << value;
  return converted.value_or(0);
}

SaleClaim claim_of(const json& row) {
  SaleClaim claim{.discount = minor(row["discount"], 0),
                  .delivery = minor(row["delivery"], 0),
                  .total = minor(row["total"], 0)};
  for (const json& line : row["lines"]) {
    claim.lines.push_back({.qty = minor(line["qty"], 3),
                           .price = minor(line["price"], 0),
                           .discount = minor(line["discount"], 0)});
  }
  for (const json& payment : row["payments"]) {
    const std::string currency = payment["currency"];
    FigurePayment one{.currency = currency,
                      .amount = minor(payment["amount"], currency_scale(currency)),
                      .amount_base = minor(payment["amountBase"], 0),
                      .rate = payment["exchangeRate"].get<double>()};
    // A row can stand for many equal payments through "repeat", without listing each; left out, it
    // means one.
    const int copies = payment.value("repeat", 1);
    for (int i = 0; i < copies; ++i) claim.payments.push_back(one);
  }
  return claim;
}

TEST(SaleFigureCases, EveryRowGivesItsFiguresOrItsRefusal) {
  const json cases = table();
  // The table states the tolerance and limits it was written for. They are compared with the
  // backend's constants first, because the rows below rest on them.
  ASSERT_EQ(cases["tolerance"], kRoundingTolerance);
  // The quantity limit goes through the same conversion as the lines, since the constant is in
  // thousandths.
  EXPECT_EQ(minor(cases["limits"]["qty"], 3), kMaxQtyMilli);
  EXPECT_EQ(cases["limits"]["money"], kMaxMoney);
  EXPECT_EQ(cases["limits"]["saleLines"], kMaxSaleLines);
  EXPECT_EQ(cases["limits"]["paymentLines"], kMaxPaymentLines);
  ConfiguredRates rates;
  for (const auto& [currency, list] : cases["rates"].items()) {
    rates[currency] = list.get<std::vector<double>>();
  }
  // With an empty list the loop would check nothing and the test would pass.
  ASSERT_FALSE(cases["cases"].empty());
  for (const json& row : cases["cases"]) {
    SCOPED_TRACE(row["name"].get<std::string>());
    const SaleClaim claim = claim_of(row);
    const json& expect = row["expect"];
    // Receipt figures are checked apart from the claim, so a row can hold both line totals and a
    // refusal: the receipt adds up, yet the claim made about it is turned down.
    if (expect.contains("lineTotals")) {
      auto figures = receipt_figures(claim.lines, claim.discount, claim.delivery);
      ASSERT_TRUE(figures.has_value()) << figures.error().code << ": " << figures.error().message;
      EXPECT_EQ(json(figures->line_total), expect["lineTotals"]);
      EXPECT_EQ(figures->discount, expect["discount"]);
      EXPECT_EQ(figures->total, expect["total"]);
    }
    auto checked = sale_figures(claim, rates);
    if (expect.contains("refusal")) {
      // This ASSERT stands in the test body itself, so a failure here ends the test and skips the
      // rows after it.
      ASSERT_FALSE(checked.has_value()) << "accepted";
      EXPECT_EQ(checked.error().code, expect["refusal"]) << checked.error().message;
      EXPECT_EQ(checked.error().status, 422);
      EXPECT_FALSE(checked.error().message.empty());
    } else {
      ASSERT_TRUE(checked.has_value()) << checked.error().code << ": " << checked.error().message;
      EXPECT_EQ(checked->total, expect["total"]);
    }
  }
}

}  // namespace
}  // namespace verbix::backend
