// The ways a shop takes money, per organisation or per branch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace verbix::backend::store {

struct PaymentMethod {
  std::int64_t id = 0;
  std::optional<std::int64_t> branch_id;  // none: every branch
  std::string code;                       // "cash", "uzcard", "humo", "click", ...
  std::string method_type;                // "cash", "card", "click", "payme", "transfer"
  std::string name;
  std::optional<std::int64_t> balance_id;
  bool active = true;
  int sort_order = 0;
};

// The methods of the organisation a branch may use, in their order.
std::vector<PaymentMethod> list_payment_methods(Db& db, std::int64_t organisation_id,
                                                std::optional<std::int64_t> branch_id);
std::int64_t insert_payment_method(Db& db, std::int64_t organisation_id,
                                   const PaymentMethod& method);

}  // namespace verbix::backend::store
