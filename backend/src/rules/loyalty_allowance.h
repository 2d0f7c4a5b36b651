// The discounts a sale gets from the shop's own loyalty without anyone typing
// them: the customer's percentages, the rules' automatic receipt discount and
// the gift units of bundle campaigns. A till applies these by itself, so they
// need no administrator even for a cashier whose discounts do. The rule is a
// pure function of plain inputs (held to rules/cases/loyalty_allowance.json,
// as the till's own loyalty is); the reader fills them from the store.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/session.h"
#include "store/db.h"
#include "store/loyalty_repository.h"

namespace verbix::backend {

struct LoyaltyAllowance {
  std::int64_t receipt_discount = 0;
  // Per line of the sale, in order: the gift part of its discount a campaign covers.
  std::vector<std::int64_t> line_discount;
};

// A sale line as the rules see it.
struct LoyaltyLine {
  std::int64_t net = 0;
  std::int64_t price = 0;
  double qty = 0;
  double gift_qty = 0;
  std::int64_t gift_discount = 0;
  std::string type;  // "product", "bouquet" or "service"
  std::optional<std::int64_t> product_id;
  std::string category;                // the name the till sent
  std::set<std::string> category_ids;  // the product's category and its parent
};

// A rule with the names of the categories it lists (lines carry names).
struct ScopedRule {
  store::LoyaltyRule rule;
  std::set<std::string> category_names;
};

struct LoyaltyInputs {
  std::vector<LoyaltyLine> lines;
  std::vector<ScopedRule> rules;  // every rule of the shop, in any order
  std::optional<std::int64_t> branch_id;
  // Personal plus card percent; none without a customer.
  std::optional<double> customer_percent;
};

LoyaltyAllowance loyalty_allowance(const LoyaltyInputs& inputs);

// The sale body's lines, without what only the catalog knows (category_ids).
std::vector<LoyaltyLine> loyalty_lines(const json& sale);

// Rules are taken as valid whenever they are active for the branch: their
// dates and hours are judged by the till at the moment of sale, which a sale
// sent later from the offline queue no longer shares with the backend.
LoyaltyAllowance loyalty_allowance(store::Db& db, const Session& session, const json& sale);

// The bonus points the shop's bonus campaigns give a sale with a customer.
// `exact` unless a campaign that covers the sale is limited to dates, days or
// hours: the till judges those at its own clock, so then `most` is only the
// most any of them together could give.
struct BonusAccrual {
  std::int64_t most = 0;
  bool exact = true;
};
BonusAccrual bonus_accrual(store::Db& db, const Session& session, const json& sale);

}  // namespace verbix::backend
