/*
 * Reads and creates the rows for organisations, their branches and their registers. Single lookups
 * and lists share one reader per row type, so a SELECT has to name every column that its reader
 * asks for. Branches carry an organisation_id to filter on, while registers carry only a
 * branch_id, so register queries join branches to reach the organisation. Each insert runs one
 * statement and then asks the same Db for the id it produced.
 */
#include "store/organisation_repository.h"

namespace verbix::backend::store {
namespace {

// Columns are fetched by name, so their order in the SELECT is free. Only the two URLs are read as
// nullable; the other columns are expected to hold a value.
OrganisationRow read_organisation(const Row& row) {
  return OrganisationRow{
      .id = row.get<std::int64_t>("id"),
      .code = row.get<std::string>("code"),
      .name = row.get<std::string>("name"),
      .brand_name = row.get<std::string>("brand_name"),
      .legal_name = row.get<std::string>("legal_name"),
      .status = row.get<std::string>("status"),
      .subscription_status = row.get<std::string>("subscription_status"),
      .timezone = row.get<std::string>("timezone"),
      .currency = row.get<std::string>("currency"),
      .logo_url = row.get<std::optional<std::string>>("logo_url"),
      .background_url = row.get<std::optional<std::string>>("background_url"),
      .system_behavior = row.get<json>("system_behavior"),
  };
}

// A NULL address is read as "", so callers cannot tell a missing address from an empty one.
BranchRow read_branch(const Row& row) {
  return BranchRow{
      .id = row.get<std::int64_t>("id"),
      .organisation_id = row.get<std::int64_t>("organisation_id"),
      .name = row.get<std::string>("name"),
      .city = row.get<std::string>("city"),
      .address = row.get<std::optional<std::string>>("address").value_or(""),
      .active = row.get<bool>("active"),
      .allow_negative_stock = row.get<bool>("allow_negative_stock"),
  };
}

RegisterRow read_register(const Row& row) {
  return RegisterRow{
      .id = row.get<std::int64_t>("id"),
      .branch_id = row.get<std::int64_t>("branch_id"),
      .name = row.get<std::string>("name"),
      .code = row.get<std::string>("code"),
      .active = row.get<bool>("active"),
      .photo_url = row.get<std::optional<std::string>>("photo_url"),
      .logo_url = row.get<std::optional<std::string>>("logo_url"),
  };
}

// Folds "" into nullopt, so an empty URL is bound the same way as an absent one. The returned view
// points into the caller's string, which must stay alive until the statement has run.
std::optional<std::string_view> non_empty(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

}  // namespace

std::optional<OrganisationRow> find_organisation(Db& db, std::int64_t id) {
  return db
      .query(
          "SELECT id, code, name, brand_name, legal_name, status, subscription_status, timezone,"
          " currency, logo_url, background_url, system_behavior FROM organisations WHERE id = ?1")
      .bind_all(id)
      .first(read_organisation);
}

// Repeats the column list of find_organisation because both feed read_organisation; a new field
// has to go into both.
std::optional<OrganisationRow> find_organisation_by_code(Db& db, std::string_view code) {
  return db
      .query(
          "SELECT id, code, name, brand_name, legal_name, status, subscription_status, timezone,"
          " currency, logo_url, background_url, system_behavior FROM organisations"
          " WHERE code = ?1")
      .bind_all(code)
      .first(read_organisation);
}

// The id is ?1 and the organisation ?2, the reverse of the parameter order. Both are 64-bit
// integers, so a mix-up in bind_all would still compile.
std::optional<BranchRow> find_branch(Db& db, std::int64_t organisation_id, std::int64_t id) {
  return db
      .query(
          "SELECT id, organisation_id, name, city, address, active, allow_negative_stock"
          " FROM branches WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(id, organisation_id)
      .first(read_branch);
}

// Inactive branches are listed too; a caller that wants only active ones filters on the field. No
// match gives an empty vector.
std::vector<BranchRow> list_branches(Db& db, std::int64_t organisation_id) {
  auto query = db.query(
                     "SELECT id, organisation_id, name, city, address, active, allow_negative_stock"
                     " FROM branches WHERE organisation_id = ?1 ORDER BY id")
                   .bind_all(organisation_id);
  std::vector<BranchRow> out;
  while (query.next()) out.push_back(read_branch(query.row()));
  return out;
}

std::optional<RegisterRow> find_register(Db& db, std::int64_t organisation_id, std::int64_t id) {
  // The inner join makes the branch's organisation decide: a register under another organisation's
  // branch yields no row.
  return db
      .query(
          "SELECT r.id, r.branch_id, r.name, r.code, r.active, r.photo_url, r.logo_url"
          " FROM registers r JOIN branches b ON b.id = r.branch_id"
          " WHERE r.id = ?1 AND b.organisation_id = ?2")
      .bind_all(id, organisation_id)
      .first(read_register);
}

std::vector<RegisterRow> list_registers(Db& db, std::int64_t organisation_id,
                                        std::optional<std::int64_t> branch_id) {
  // Without a branch, ?2 is NULL and the first half of the OR lets every register of the
  // organisation through; with branch 7 only rows whose branch_id is 7 remain. The CAST gives
  // PostgreSQL a type for the parameter, which IS NULL alone leaves undetermined.
  auto query =
      db.query(
            "SELECT r.id, r.branch_id, r.name, r.code, r.active, r.photo_url, r.logo_url"
            " FROM registers r JOIN branches b ON b.id = r.branch_id"
            " WHERE b.organisation_id = ?1 AND (CAST(?2 AS BIGINT) IS NULL OR r.branch_id = ?2)"
            " ORDER BY r.id")
          .bind_all(organisation_id, branch_id);
  std::vector<RegisterRow> out;
  while (query.next()) out.push_back(read_register(query.row()));
  return out;
}

// The id in the passed row is ignored; the new one is returned.
std::int64_t insert_organisation(Db& db, const OrganisationRow& o) {
  db.query(
        "INSERT INTO organisations (code, name, brand_name, legal_name, status,"
        " subscription_status, timezone, currency, logo_url, background_url, system_behavior)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
      .bind_all(o.code, o.name, o.brand_name, o.legal_name, o.status, o.subscription_status,
                o.timezone, o.currency, non_empty(o.logo_url), non_empty(o.background_url),
                o.system_behavior)
      .run();
  // Has to come straight after the insert, since another insert on this connection would change
  // the answer.
  return db.last_insert_id();
}

// The address is bound as it stands, without the non_empty step that the URLs of the other rows go
// through.
std::int64_t insert_branch(Db& db, const BranchRow& b) {
  db.query(
        "INSERT INTO branches (organisation_id, name, city, address, active, allow_negative_stock)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind_all(b.organisation_id, b.name, b.city, b.address, b.active, b.allow_negative_stock)
      .run();
  return db.last_insert_id();
}

// The row names no organisation: branch_id alone settles whose register this becomes, so the
// caller must pass the right branch.
std::int64_t insert_register(Db& db, const RegisterRow& r) {
  db.query(
        "INSERT INTO registers (branch_id, name, code, active, photo_url, logo_url)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind_all(r.branch_id, r.name, r.code, r.active, non_empty(r.photo_url),
                non_empty(r.logo_url))
      .run();
  return db.last_insert_id();
}

}  // namespace verbix::backend::store
