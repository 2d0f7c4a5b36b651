// The discounts a sale gets from the shop's own loyalty without anyone typing
// them: the customer's percentages, the rules' automatic receipt discount and
// the gift units of bundle campaigns. A till applies these by itself, so they
// need no administrator even for a cashier whose discounts do.
#pragma once

#include <cstdint>
#include <vector>

#include "api/session.h"
#include "common/json.h"
#include "store/db.h"

namespace verbix::backend {

struct LoyaltyAllowance {
  std::int64_t receipt_discount = 0;
  // Per line of the sale, in order: the gift part of its discount a campaign covers.
  std::vector<std::int64_t> line_discount;
};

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
