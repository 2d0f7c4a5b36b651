// Every row of rules/cases/loyalty_allowance.json through the backend's rule:
// what loyalty gives by itself passes without an administrator, and the
// till's own loyalty gives the same on the same rows.
#include <gtest/gtest.h>

#include <string>

#include "rules/loyalty_allowance.h"
#include "rules_cases.h"

namespace verbix::backend {
namespace {

// A rule as GET /pos/loyalty sends it, with the store's defaults for what it leaves out.
store::LoyaltyRule rule_of(const json& wire) {
  store::LoyaltyRule rule;
  rule.id = std::stoll(wire["id"].get<std::string>());
  rule.type = wire.value("type", std::string());
  rule.active = wire.value("active", true);
  rule.priority = wire.value("priority", 100);
  rule.stackable = wire.value("stackable", false);
  rule.stop_processing = wire.value("stopProcessing", false);
  rule.discount_type = wire.value("discountType", std::string("percent"));
  rule.discount_value = wire.value("discountValue", 0.0);
  rule.buy_qty = wire.value("buyQty", 1);
  rule.get_qty = wire.value("getQty", 1);
  if (wire.contains("customerGroupId")) rule.customer_group_id = wire["customerGroupId"];
  rule.branch_ids = wire.value("branchIds", json::array());
  rule.category_ids = wire.value("categoryIds", json::array());
  rule.product_ids = wire.value("productIds", json::array());
  return rule;
}

LoyaltyInputs inputs_of(const json& row) {
  LoyaltyInputs inputs{.lines = loyalty_lines({{"items", row["lines"]}}),
                       .branch_id = std::stoll(row["branchId"].get<std::string>())};
  for (const json& wire : row["rules"]) {
    ScopedRule entry{.rule = rule_of(wire)};
    for (const json& id : entry.rule.category_ids) {
      for (const json& category : row["categories"]) {
        if (category["id"] == id) entry.category_names.insert(category["name"].get<std::string>());
      }
    }
    inputs.rules.push_back(std::move(entry));
  }
  if (!row["customer"].is_null()) {
    inputs.customer_percent = row["customer"]["discount"].get<double>() +
                              row["customer"]["loyaltyDiscountPercent"].get<double>();
  }
  return inputs;
}

TEST(LoyaltyAllowanceCases, EveryRowOfTheSharedTable) {
  for (const json& row : rules_table_rows("loyalty_allowance")) {
    SCOPED_TRACE(row["case"].get<std::string>());
    const LoyaltyAllowance allowance = loyalty_allowance(inputs_of(row));
    EXPECT_EQ(allowance.receipt_discount, row["allowance"]["receiptDiscount"]);
    EXPECT_EQ(json(allowance.line_discount), row["allowance"]["lineDiscount"]);
  }
}

}  // namespace
}  // namespace verbix::backend
