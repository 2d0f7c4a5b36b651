// The organisation's staff as the till's employee pickers need them.
#include "routes/routes.h"
#include "store/staff_repository.h"
#include "wire/records.h"

namespace verbix::backend {
namespace {

// Active accounts only (the till drops the others anyway), each with the
// branches it may work in, so the till can narrow the list to its own branch.
Outcome list_accounts(Call& call) {
  json accounts = json::array();
  for (const store::StaffRow& staff :
       store::list_active_staff(call.db(), call.till().organisation_id)) {
    accounts.push_back(account_record(staff));
  }
  return Reply(json{{"accounts", std::move(accounts)}});
}

}  // namespace

void add_account_routes(Router& router) {
  router.get("/api/pos/accounts", list_accounts, {.rights = lock_screen()});
}

}  // namespace verbix::backend
