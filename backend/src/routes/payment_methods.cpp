// The ways the till's branch takes money.
#include "routes/routes.h"
#include "store/payment_method_repository.h"

namespace verbix::backend {
namespace {

// The scope comes from the session alone, so a caller cannot ask for another branch's methods.
// Rows go out in the order the store returns them.
Outcome list_payment_methods(Call& call) {
  json out = json::array();
  for (const auto& m :
       store::list_payment_methods(call.db(), call.till().organisation_id, call.till().branch_id)) {
    // Rows are not filtered on the active flag here; it travels with each one.
    out.push_back({{"id", m.id},
                   {"branchId", or_null(m.branch_id)},
                   {"code", m.code},
                   {"methodType", m.method_type},
                   {"name", m.name},
                   {"balanceId", or_null(m.balance_id)},
                   {"active", m.active},
                   {"sortOrder", m.sort_order}});
  }
  return Reply(json{{"paymentMethods", std::move(out)}});
}

}  // namespace

void add_payment_method_routes(Router& router) {
  router.get("/api/payment-methods", list_payment_methods, {.rights = any_employee()});
}

}  // namespace verbix::backend
