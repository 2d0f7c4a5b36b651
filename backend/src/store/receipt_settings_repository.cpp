/*
 * Looks up branch and organisation names and keeps one JSON settings record per branch. The record
 * is passed through whole, without a look at its contents. A branch with nothing saved gives
 * nullopt, and filling in defaults is left to the caller.
 */
#include "store/receipt_settings_repository.h"

namespace verbix::backend::store {

std::optional<BranchFacts> find_branch_facts(Db& db, std::int64_t organisation_id,
                                             std::int64_t branch_id) {
  // The address column may be NULL and becomes an empty string here, so callers can't tell an
  // unset address from an empty one.
  return db
      .query(
          "SELECT b.id, b.name, b.address, o.name AS organisation_name FROM branches b"
          " JOIN organisations o ON o.id = b.organisation_id"
          " WHERE b.id = ?1 AND b.organisation_id = ?2")
      .bind_all(branch_id, organisation_id)
      .first([](Row row) {
        return BranchFacts{
            .id = row.get<std::int64_t>("id"),
            .name = row.get<std::string>("name"),
            .address = row.get<std::optional<std::string>>("address").value_or(""),
            .organisation_name = row.get<std::string>("organisation_name"),
        };
      });
}

// An unknown organisation gives an empty string and not an error.
std::string organisation_name(Db& db, std::int64_t organisation_id) {
  return db.query("SELECT name FROM organisations WHERE id = ?1")
      .bind_all(organisation_id)
      .first([](Row row) { return row.get<std::string>("name"); })
      .value_or("");
}

std::optional<StoredReceiptSettings> find_receipt_settings(Db& db, std::int64_t organisation_id,
                                                           std::int64_t branch_id) {
  return db
      .query(
          "SELECT id, branch_id, record, updated_at FROM receipt_settings"
          " WHERE branch_id = ?1 AND organisation_id = ?2")
      .bind_all(branch_id, organisation_id)
      .first([](Row row) {
        return StoredReceiptSettings{
            .id = row.get<std::int64_t>("id"),
            .branch_id = row.get<std::int64_t>("branch_id"),
            .record = row.get<json>("record"),
            .updated_at = row.get<std::string>("updated_at"),
        };
      });
}

// The branch must belong to the organisation given: the upsert finds an existing row by branch
// alone, while the read that follows filters by both.
StoredReceiptSettings save_receipt_settings(Db& db, std::int64_t organisation_id,
                                            std::int64_t branch_id, const json& record,
                                            TimePoint now) {
  // ON CONFLICT (branch_id) needs a unique constraint on that column. When a row exists, only
  // record and updated_at are replaced, so its id and organisation stay as they were.
  db.query(
        "INSERT INTO receipt_settings (organisation_id, branch_id, record, updated_at)"
        " VALUES (?1, ?2, ?3, ?4)"
        " ON CONFLICT (branch_id) DO UPDATE SET record = excluded.record,"
        " updated_at = excluded.updated_at")
      .bind_all(organisation_id, branch_id, record, iso8601(now))
      .run();
  // Read back because the id is needed and an update inserts no row to take it from. The optional
  // is dereferenced without a test, which relies on the row just written being found.
  return *find_receipt_settings(db, organisation_id, branch_id);
}

}  // namespace verbix::backend::store
