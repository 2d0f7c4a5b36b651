// Every row of rules/cases/sale_effects.json through the backend's rule: the
// sale's effects applied to the state before must give the state after, or
// the row's refusal. The till's offline copy runs the same rows.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "rules/sale_effects.h"
#include "rules/stock_status.h"
#include "rules_cases.h"

namespace verbix::backend {
namespace {

// Ids in the table are strings, so a number in their place throws out of get, and text that does
// not start with one throws out of stoll. A malformed row therefore fails instead of running with
// a wrong id.
std::int64_t id_of(const json& text) {
  return std::stoll(text.get<std::string>());
}

// Rounding matters because the product of a decimal fraction and 1000 can land just under the
// whole number: 1.005 * 1000 comes out as 1004.999…, which a bare cast would cut to 1004 and
// llround turns into 1005.
std::int64_t thousandths(const json& qty) {
  return static_cast<std::int64_t>(std::llround(qty.get<double>() * 1000));
}

SaleRequest request_of(const json& sale) {
  SaleRequest request;
  for (const json& line : sale["lines"]) {
    request.lines.push_back({.type = line["type"],
                             .product_id = id_of(line["productId"]),
                             .qty = thousandths(line["qty"])});
  }
  for (const json& payment : sale["payments"]) {
    // The table gives one figure per payment, already in base currency, and it fills both amounts.
    request.payments.push_back({.method = payment["method"],
                                .method_code = payment["methodCode"],
                                .amount = payment["amountBase"],
                                .amount_base = payment["amountBase"]});
  }
  request.total = sale["total"];
  request.delivery_amount = sale["deliveryAmount"];
  request.bonus_accrual = sale["bonusAccrual"];
  // For a null customer the field keeps its default, so the rule sees a sale with no customer.
  if (!sale["customerId"].is_null()) request.customer_id = id_of(sale["customerId"]);
  return request;
}

// A null customer becomes an absent value, not zero balances. Only the presence of a card is
// passed on, not its id.
std::optional<CustomerBalances> balances_of(const json& customer) {
  if (customer.is_null()) return std::nullopt;
  return CustomerBalances{.bonuses = customer["bonuses"],
                          .card_bonus = customer["cardBonus"],
                          .has_card = !customer["loyaltyCardId"].is_null()};
}

std::int64_t total_of(const store::ShiftTotals& totals, const std::string& bucket) {
  const std::map<std::string, std::int64_t> named = {
      {"cash", totals.cash},   {"card", totals.card},         {"click", totals.click},
      {"payme", totals.payme}, {"transfer", totals.transfer}, {"debt", totals.debt},
      {"total", totals.total}, {"checks", totals.checks}};
  // at throws on an unknown bucket, so a name in the table with no total behind it fails the test
  // instead of being read as zero.
  return named.at(bucket);
}

// Runs one row. A refusal row ends after its code and message are compared; any other row adds the
// returned changes to the state before and compares the sums with the state after.
void check_row(const json& row) {
  const json& sale = row["sale"];
  const json& before = row["before"];
  std::map<std::int64_t, store::Product> products;
  for (const json& product : before["products"]) {
    // operator[] creates the entry, and the reference fills it in place. Only id and kind are set,
    // and stock is left out, because the stock arithmetic is done below.
    store::Product& known = products[id_of(product["id"])];
    known.id = id_of(product["id"]);
    known.kind = product["kind"];
  }
  auto effects = sale_effects(request_of(sale), products, balances_of(before["customer"]));

  if (row.contains("refusal")) {
    ASSERT_FALSE(effects.has_value()) << "the sale went through";
    EXPECT_EQ(effects.error().code, row["refusal"]["code"]);
    EXPECT_EQ(effects.error().message, row["refusal"]["message"]);
    return;
  }
  // The message is only evaluated when the assertion fails, so error() is not called on a result
  // that holds a value.
  ASSERT_TRUE(effects.has_value()) << effects.error().message;
  const json& after = row["after"];

  for (const json& expected : after["products"]) {
    const std::string id = expected["id"];
    // The iterator is dereferenced without a check, so each product listed after the sale must
    // also be listed before it, with the same id string.
    const json& product = *std::find_if(before["products"].begin(), before["products"].end(),
                                        [&](const json& p) { return p["id"] == id; });
    // stock_out counts what leaves, so it is subtracted. A stock of 10 with 2.5 sold gives 10000 -
    // 2500 = 7500, which equals an expected stock of 7.5.
    const std::int64_t left = thousandths(product["stock"]) - effects->stock_out[std::stoll(id)];
    EXPECT_EQ(left, thousandths(expected["stock"])) << "stock of product " << id;
    // The status is worked out from the stock just computed, with the minimum in thousandths too,
    // so both sides of the comparison share one unit.
    EXPECT_EQ(stock_status(product["kind"] == "service", product["allowNegativeStock"], left,
                           thousandths(product["minStock"])),
              expected["status"])
        << "status of product " << id;
  }

  if (after["customer"].is_null()) {
    EXPECT_FALSE(effects->customer.has_value()) << "a customer changed";
  } else {
    ASSERT_TRUE(effects->customer.has_value()) << "the customer did not change";
    const json& was = before["customer"];
    const json& now = after["customer"];
    // The effects hold changes, not new balances, so each one is added to the old figure. Spent
    // bonuses must therefore come back as a negative number.
    EXPECT_EQ(was["bonuses"].get<std::int64_t>() + effects->customer->bonuses, now["bonuses"]);
    EXPECT_EQ(was["cardBonus"].get<std::int64_t>() + effects->customer->card_bonus,
              now["cardBonus"]);
    EXPECT_EQ(was["debt"].get<std::int64_t>() + effects->customer->debt_charge, now["debt"]);
    // The purchase count has no field in the effects; a sale that changes the customer counts as
    // exactly one purchase.
    EXPECT_EQ(was["purchases"].get<std::int64_t>() + 1, now["purchases"]);
    EXPECT_EQ(was["spent"].get<std::int64_t>() + effects->customer->spent, now["spent"]);
  }

  // The totals land on the sale's own shift, which the state's open shift may not be.
  const json& shift = before["shift"];
  const bool same_shift = shift["id"] == sale["shiftId"];
  for (const auto& [bucket, expected] : after["shift"].items()) {
    // A bucket absent from the state before starts from zero, so a row may leave out totals that
    // were empty.
    const std::int64_t was = shift["totals"].value(bucket, std::int64_t{0});
    // When the open shift is not the sale's own, the gain is zero and the row must show its totals
    // unchanged.
    const std::int64_t gain = same_shift ? total_of(effects->shift, bucket) : 0;
    EXPECT_EQ(was + gain, expected.get<std::int64_t>()) << "shift " << bucket;
  }
  EXPECT_EQ(effects->goods_total, after["goodsTotal"]);
  EXPECT_EQ(effects->bonus_accrued, after["bonusAccrued"]);
}

TEST(SaleEffectsCases, EveryRowOfTheSharedTable) {
  for (const json& row : rules_table_rows("sale_effects")) {
    SCOPED_TRACE(row["case"].get<std::string>());
    // A failed ASSERT inside check_row returns from that function only, so the remaining rows
    // still run, and the trace names the row that failed.
    check_row(row);
  }
}

}  // namespace
}  // namespace verbix::backend
