/*
 * Reads and writes finance categories, balances and operations, and sums money movements per
 * currency for reports. Queries for one kind of record share a column list and a row reader, so a
 * column added to one has to be added to the other. Lists and lookups are filtered by
 * organisation, and an id belonging to another organisation is simply not found. Recording an
 * operation and changing a balance are separate calls; a caller that needs both to hold together
 * runs them in one transaction.
 */
#include "store/finance_repository.h"

namespace verbix::backend::store {
namespace {

// The braces fill FinanceCategory by position, so the order here must follow the order of its
// fields.
FinanceCategory read_category(const Row& row) {
  return {row.get<std::int64_t>("id"), row.get<std::string>("type"), row.get<std::string>("name"),
          row.get<std::string>("color"), row.get<bool>("active")};
}

// Carries the FROM and JOIN as well, so a query puts SELECT before it and starts with WHERE after
// it. The LEFT JOIN keeps balances that have no branch, and COALESCE turns their missing name into
// '', since read_balance reads it as a plain string and a NULL would throw.
#define BALANCE_COLUMNS                                                                    \
  "f.id, f.branch_id, COALESCE(b.name, '') AS branch_name, f.name, f.balance, f.currency," \
  " f.active FROM finance_balances f LEFT JOIN branches b ON b.id = f.branch_id"

FinanceBalance read_balance(const Row& row) {
  return {row.get<std::int64_t>("id"),
          row.get<std::optional<std::int64_t>>("branch_id"),
          row.get<std::string>("branch_name"),
          row.get<std::string>("name"),
          row.get<std::int64_t>("balance"),
          row.get<std::string>("currency"),
          row.get<bool>("active")};
}

// finance_balances is joined twice, as fb for the source and tb for the destination, because an
// operation may name either, both or neither. Every join is a LEFT JOIN, so an operation with no
// category, balance, branch or user still appears, with '' for the name.
#define OPERATION_COLUMNS                                                                        \
  "o.id, o.type, o.category_id, COALESCE(c.name, '') AS category_name, o.from_balance_id,"       \
  " COALESCE(fb.name, '') AS from_balance_name, o.to_balance_id,"                                \
  " COALESCE(tb.name, '') AS to_balance_name, o.branch_id, COALESCE(b.name, '') AS branch_name," \
  " o.amount, o.currency, o.amount_base, o.exchange_rate, o.comment, o.counterparty,"            \
  " o.operation_date, o.operation_at, o.created_by_user_id,"                                     \
  " COALESCE(u.full_name, '') AS created_by_name, o.created_at FROM finance_operations o"        \
  " LEFT JOIN finance_categories c ON c.id = o.category_id"                                      \
  " LEFT JOIN finance_balances fb ON fb.id = o.from_balance_id"                                  \
  " LEFT JOIN finance_balances tb ON tb.id = o.to_balance_id"                                    \
  " LEFT JOIN branches b ON b.id = o.branch_id"                                                  \
  " LEFT JOIN users u ON u.id = o.created_by_user_id"

// The ids that may be NULL are read as optionals, while the joined names are plain strings. An
// absent category thus shows as an empty category_id together with an empty category_name.
FinanceOperation read_operation(const Row& row) {
  FinanceOperation o;
  o.id = row.get<std::int64_t>("id");
  o.type = row.get<std::string>("type");
  o.category_id = row.get<std::optional<std::int64_t>>("category_id");
  o.category_name = row.get<std::string>("category_name");
  o.from_balance_id = row.get<std::optional<std::int64_t>>("from_balance_id");
  o.from_balance_name = row.get<std::string>("from_balance_name");
  o.to_balance_id = row.get<std::optional<std::int64_t>>("to_balance_id");
  o.to_balance_name = row.get<std::string>("to_balance_name");
  o.branch_id = row.get<std::optional<std::int64_t>>("branch_id");
  o.branch_name = row.get<std::string>("branch_name");
  o.amount = row.get<std::int64_t>("amount");
  o.currency = row.get<std::string>("currency");
  o.amount_base = row.get<std::int64_t>("amount_base");
  o.exchange_rate = row.get<double>("exchange_rate");
  o.comment = row.get<std::string>("comment");
  o.counterparty = row.get<std::string>("counterparty");
  o.operation_date = row.get<std::string>("operation_date");
  o.operation_at = row.get<std::string>("operation_at");
  o.created_by_user_id = row.get<std::optional<std::int64_t>>("created_by_user_id");
  o.created_by_name = row.get<std::string>("created_by_name");
  o.created_at = row.get<std::string>("created_at");
  return o;
}

// Serves both currency reports, so each of their queries must produce all five of these column
// names.
CurrencyMovement read_movement(const Row& row) {
  return {row.get<std::string>("currency"), row.get<std::int64_t>("income"),
          row.get<std::int64_t>("expense"), row.get<std::int64_t>("income_base"),
          row.get<std::int64_t>("expense_base")};
}

}  // namespace

std::vector<FinanceCategory> list_finance_categories(Db& db, std::int64_t organisation_id) {
  // The id settles the order between categories with an equal sort_order, which keeps the list
  // stable from call to call.
  auto rows = db.query(
                    "SELECT id, type, name, color, active FROM finance_categories"
                    " WHERE organisation_id = ?1 ORDER BY sort_order, id")
                  .bind_all(organisation_id);
  std::vector<FinanceCategory> out;
  while (rows.next()) out.push_back(read_category(rows.row()));
  return out;
}

std::int64_t insert_finance_category(Db& db, std::int64_t organisation_id,
                                     const FinanceCategory& category) {
  // The new category goes after the existing ones: with three in the organisation, numbered 0 to
  // 2, the count gives it sort_order 3. Inactive categories are counted too.
  db.query(
        "INSERT INTO finance_categories (organisation_id, type, name, color, active, sort_order)"
        " VALUES (?1, ?2, ?3, ?4, ?5,"
        " (SELECT COUNT(*) FROM finance_categories WHERE organisation_id = ?1))")
      .bind_all(organisation_id, category.type, category.name, category.color, category.active)
      .run();
  // Holds the new id only until the next INSERT on this connection, so it is read straight away.
  return db.last_insert_id();
}

std::optional<FinanceCategory> find_finance_category(Db& db, std::int64_t organisation_id,
                                                     std::int64_t category_id) {
  return db
      .query(
          "SELECT id, type, name, color, active FROM finance_categories"
          " WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(category_id, organisation_id)
      .first(read_category);
}

std::vector<FinanceBalance> list_finance_balances(Db& db, std::int64_t organisation_id,
                                                  std::optional<std::int64_t> branch_id) {
  // An empty branch_id lifts the branch filter. With branch 7, the list holds the balances of
  // branch 7 and those tied to no branch, but not those of branch 8. The CAST gives the parameter
  // a type, which IS NULL alone does not supply on PostgreSQL.
  auto rows =
      db.query("SELECT " BALANCE_COLUMNS
               " WHERE f.organisation_id = ?1"
               " AND (CAST(?2 AS BIGINT) IS NULL OR f.branch_id IS NULL OR f.branch_id = ?2)"
               " ORDER BY f.name, f.id")
          .bind_all(organisation_id, branch_id);
  std::vector<FinanceBalance> out;
  while (rows.next()) out.push_back(read_balance(rows.row()));
  return out;
}

std::optional<FinanceBalance> find_finance_balance(Db& db, std::int64_t organisation_id,
                                                   std::int64_t balance_id) {
  return db.query("SELECT " BALANCE_COLUMNS " WHERE f.id = ?1 AND f.organisation_id = ?2")
      .bind_all(balance_id, organisation_id)
      .first(read_balance);
}

std::optional<FinanceBalance> find_finance_balance_named(Db& db, std::int64_t organisation_id,
                                                         std::optional<std::int64_t> branch_id,
                                                         const std::string& name,
                                                         const std::string& currency) {
  // IS NOT DISTINCT FROM treats two NULLs as equal, where `=` would match nothing. An empty
  // branch_id therefore finds only balances without a branch, unlike in list_finance_balances,
  // where it means every branch. If several balances share the name and currency, the one with the
  // lowest id is returned.
  return db
      .query("SELECT " BALANCE_COLUMNS
             " WHERE f.organisation_id = ?1 AND f.branch_id IS NOT DISTINCT FROM ?2 AND f.name = ?3"
             " AND f.currency = ?4 ORDER BY f.id LIMIT 1")
      .bind_all(organisation_id, branch_id, name, currency)
      .first(read_balance);
}

std::int64_t insert_finance_balance(Db& db, std::int64_t organisation_id,
                                    const FinanceBalance& balance) {
  // The balance is stored as given, so a non-zero value acts as the opening amount with no
  // operation behind it.
  db.query(
        "INSERT INTO finance_balances (organisation_id, branch_id, name, balance, currency, active)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind_all(organisation_id, balance.branch_id, balance.name, balance.balance, balance.currency,
                balance.active)
      .run();
  return db.last_insert_id();
}

void move_finance_balance(Db& db, std::int64_t balance_id, std::int64_t delta) {
  // The addition happens inside the UPDATE, so no earlier read of the balance can go stale. A
  // negative delta takes money out: 500 moved by -120 becomes 380. An unknown id changes no row
  // and raises no error.
  db.query("UPDATE finance_balances SET balance = balance + ?2 WHERE id = ?1")
      .bind_all(balance_id, delta)
      .run();
}

std::vector<FinanceOperation> list_finance_operations(Db& db, std::int64_t organisation_id,
                                                      std::optional<std::int64_t> branch_id,
                                                      int limit) {
  // Newest first by when the operation took place, not by when it was entered; the id orders those
  // at the same moment. The limit applies after the branch filter, which also lets through
  // operations without a branch.
  auto rows =
      db.query("SELECT " OPERATION_COLUMNS
               " WHERE o.organisation_id = ?1"
               " AND (CAST(?2 AS BIGINT) IS NULL OR o.branch_id IS NULL OR o.branch_id = ?2)"
               " ORDER BY o.operation_at DESC, o.id DESC LIMIT ?3")
          .bind_all(organisation_id, branch_id, limit);
  std::vector<FinanceOperation> out;
  while (rows.next()) out.push_back(read_operation(rows.row()));
  return out;
}

std::optional<FinanceOperation> find_finance_operation(Db& db, std::int64_t organisation_id,
                                                       std::int64_t operation_id) {
  return db.query("SELECT " OPERATION_COLUMNS " WHERE o.id = ?1 AND o.organisation_id = ?2")
      .bind_all(operation_id, organisation_id)
      .first(read_operation);
}

std::int64_t insert_finance_operation(Db& db, std::int64_t organisation_id,
                                      const FinanceOperation& o, TimePoint now) {
  // Takes created_at from `now` and ignores o.created_at, o.id and the joined names. The statement
  // writes the operation row alone; the balances it refers to are changed through
  // move_finance_balance.
  db.query(
        "INSERT INTO finance_operations (organisation_id, type, category_id, from_balance_id,"
        " to_balance_id, branch_id, amount, currency, amount_base, exchange_rate, comment,"
        " counterparty, operation_date, operation_at, created_by_user_id, created_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)")
      .bind_all(organisation_id, o.type, o.category_id, o.from_balance_id, o.to_balance_id,
                o.branch_id, o.amount, o.currency, o.amount_base, o.exchange_rate, o.comment,
                o.counterparty, o.operation_date, o.operation_at, o.created_by_user_id,
                iso8601(now))
      .run();
  return db.last_insert_id();
}

// The sums are bounded to ±10^18 (Dialect::bounded_sum): one bad stored amount must
// not fail every later report with an integer overflow.
std::vector<CurrencyMovement> finance_by_currency(Db& db, std::int64_t organisation_id,
                                                  const std::string& from, const std::string& to) {
  // Each CASE sends an amount to one side and adds 0 to the other. Operations of 100 income, 30
  // expense and 50 of some third type in one currency give income 100 and expense 30. A currency
  // having only that third type still gets a row, with zeros. The period includes `from` and
  // excludes `to`, so adjoining periods never count an operation twice.
  const Dialect& sql = db.dialect();
  auto rows =
      db.query("SELECT currency, " +
               sql.bounded_sum("CASE WHEN type = 'income' THEN amount ELSE 0 END", "1e18") +
               " AS income, " +
               sql.bounded_sum("CASE WHEN type = 'expense' THEN amount ELSE 0 END", "1e18") +
               " AS expense, " +
               sql.bounded_sum("CASE WHEN type = 'income' THEN amount_base ELSE 0 END", "1e18") +
               " AS income_base, " +
               sql.bounded_sum("CASE WHEN type = 'expense' THEN amount_base ELSE 0 END", "1e18") +
               " AS expense_base"
               " FROM finance_operations WHERE organisation_id = ?1"
               " AND operation_at >= ?2 AND operation_at < ?3 GROUP BY currency")
          .bind_all(organisation_id, from, to);
  std::vector<CurrencyMovement> out;
  while (rows.next()) out.push_back(read_movement(rows.row()));
  return out;
}

std::vector<CurrencyMovement> sales_by_currency(Db& db, std::int64_t organisation_id,
                                                const std::string& from, const std::string& to) {
  // Sums payments, not sales: a sale paid with 60 in one currency and 40 in another adds to two
  // rows. Debt and bonus payments are left out of the income. The constant zeros stand in for the
  // expense columns that read_movement expects. As in finance_by_currency, there is no ORDER BY,
  // so callers cannot rely on the order of currencies.
  auto rows =
      db.query("SELECT p.currency, " + db.dialect().bounded_sum("p.amount", "1e18") +
               " AS income, 0 AS expense, " + db.dialect().bounded_sum("p.amount_base", "1e18") +
               " AS income_base, 0 AS expense_base"
               " FROM sales s JOIN sale_payments p ON p.sale_id = s.id"
               " WHERE s.organisation_id = ?1 AND s.created_at >= ?2 AND s.created_at < ?3"
               " AND p.method <> 'debt' AND p.method_code NOT IN ('bonus', 'debt')"
               " GROUP BY p.currency")
          .bind_all(organisation_id, from, to);
  std::vector<CurrencyMovement> out;
  while (rows.next()) out.push_back(read_movement(rows.row()));
  return out;
}

}  // namespace verbix::backend::store
