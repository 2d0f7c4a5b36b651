/*
 * Lists and creates payment methods. A row without a branch_id belongs to the whole organisation,
 * and the listing merges such rows with those of one branch.
 */
#include "store/payment_method_repository.h"

namespace verbix::backend::store {

std::vector<PaymentMethod> list_payment_methods(Db& db, std::int64_t organisation_id,
                                                std::optional<std::int64_t> branch_id) {
  // For branch 3 this returns the rows with a NULL branch_id and those with 3. Without a branch,
  // the comparison with NULL is never true, so only the organisation-wide rows remain. Inactive
  // methods are included.
  auto rows = db.query(
                    "SELECT id, branch_id, code, method_type, name, balance_id, active, sort_order"
                    " FROM payment_methods WHERE organisation_id = ?1"
                    " AND (branch_id IS NULL OR branch_id = ?2) ORDER BY sort_order, id")
                  .bind_all(organisation_id, branch_id);
  std::vector<PaymentMethod> out;
  while (rows.next()) {
    Row row = rows.row();
    // Filled by position, so the values must follow the field order of PaymentMethod.
    out.push_back({row.get<std::int64_t>("id"), row.get<std::optional<std::int64_t>>("branch_id"),
                   row.get<std::string>("code"), row.get<std::string>("method_type"),
                   row.get<std::string>("name"), row.get<std::optional<std::int64_t>>("balance_id"),
                   row.get<bool>("active"), row.get<int>("sort_order")});
  }
  return out;
}

std::int64_t insert_payment_method(Db& db, std::int64_t organisation_id,
                                   const PaymentMethod& method) {
  // method.id is not written; the caller gets the new id back.
  db.query(
        "INSERT INTO payment_methods (organisation_id, branch_id, code, method_type, name,"
        " balance_id, active, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind_all(organisation_id, method.branch_id, method.code, method.method_type, method.name,
                method.balance_id, method.active, method.sort_order)
      .run();
  return db.last_insert_id();
}

}  // namespace verbix::backend::store
