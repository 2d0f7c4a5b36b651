// The ways the till's branch takes money.
#include "api/routes.h"
#include "store/payment_method_repository.h"

namespace verbix::backend {
namespace {

// Organisation and branch both come from the session, so the request cannot choose another branch.
// A method without a branch or a balance is sent with null there, keeping the keys present.
Outcome list_payment_methods(Call& call) {
  json out = json::array();
  for (const auto& m :
       store::list_payment_methods(call.db(), call.till().organisation_id, call.till().branch_id)) {
    out.push_back({{"id", m.id},
                   {"branchId", m.branch_id ? json(*m.branch_id) : json(nullptr)},
                   {"code", m.code},
                   {"methodType", m.method_type},
                   {"name", m.name},
                   {"balanceId", m.balance_id ? json(*m.balance_id) : json(nullptr)},
                   {"active", m.active},
                   {"sortOrder", m.sort_order}});
  }
  return Reply(json{{"paymentMethods", std::move(out)}});
}

}  // namespace

void add_payment_method_routes(Router& router) {
  // Open to any employee, with no particular selling or administrative right asked for.
  router.get("/api/payment-methods", list_payment_methods, {.rights = any_employee()});
}

}  // namespace verbix::backend
