/*
 * Answers ownership questions with single-row queries, where an unknown id and an id of another
 * organisation look the same to the caller.
 */
#include "store/organisation_scope.h"

namespace verbix::backend::store {

bool branch_in_organisation(Db& db, std::int64_t branch_id, std::int64_t organisation_id) {
  // The content of the row is irrelevant: a match maps to true, and no match leaves an empty
  // optional that becomes false.
  return db.query("SELECT 1 AS found FROM branches WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(branch_id, organisation_id)
      .first([](Row) { return true; })
      .value_or(false);
}

std::optional<std::int64_t> register_branch(Db& db, std::int64_t register_id,
                                            std::int64_t organisation_id) {
  // Registers store no organisation, so the join to branches supplies it.
  return db
      .query(
          "SELECT r.branch_id FROM registers r JOIN branches b ON b.id = r.branch_id"
          " WHERE r.id = ?1 AND b.organisation_id = ?2")
      .bind_all(register_id, organisation_id)
      .first([](Row row) { return row.get<std::int64_t>("branch_id"); });
}

std::optional<std::string> register_name(Db& db, std::int64_t register_id) {
  return db.query("SELECT name FROM registers WHERE id = ?1")
      .bind_all(register_id)
      .first([](Row row) { return row.get<std::string>("name"); });
}

}  // namespace verbix::backend::store
