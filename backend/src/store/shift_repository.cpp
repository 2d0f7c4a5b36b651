/*
 * Keeps the cash shifts of registers: a row is inserted as open, its totals grow in place with
 * each operation, and closing stamps it with a time and an optional count. The reads that return a
 * shift share one column list and one row reader, so they give the same complete Shift. Changes
 * are written straight to the table, and a Shift read earlier does not follow them; open_shift and
 * close_open_shift therefore read the row again before returning it.
 */
#include "store/shift_repository.h"

namespace verbix::backend::store {
namespace {

// Ends with the FROM clause, so a query only adds its WHERE part to the joined literals. A column
// read in read_shift has to be listed here as well.
#define SHIFT_COLUMNS                                                                        \
  "id, branch_id, register_id, user_id, number, status, opened_at, closed_at, opening_cash," \
  " opening_cash_by_currency, closing_cash, closing_cash_by_currency, cash, card, click,"    \
  " payme, transfer, debt, total, refunds, checks, bouquets_built, orders_created"           \
  " FROM cash_shifts"

Shift read_shift(const Row& row) {
  Shift s;
  s.id = row.get<std::int64_t>("id");
  s.branch_id = row.get<std::int64_t>("branch_id");
  s.register_id = row.get<std::int64_t>("register_id");
  s.user_id = row.get<std::optional<std::int64_t>>("user_id");
  s.number = row.get<std::int64_t>("number");
  s.status = row.get<std::string>("status");
  s.opened_at = row.get<std::string>("opened_at");
  s.closed_at = row.get<std::optional<std::string>>("closed_at");
  s.opening_cash = row.get<std::int64_t>("opening_cash");
  s.opening_cash_by_currency = row.get<json>("opening_cash_by_currency");
  s.closing_cash = row.get<std::optional<std::int64_t>>("closing_cash");
  // A stored NULL becomes a json null, the same value that close_shift takes to mean "not
  // counted".
  s.closing_cash_by_currency =
      row.get<std::optional<json>>("closing_cash_by_currency").value_or(nullptr);
  ShiftTotals& t = s.totals;
  t.cash = row.get<std::int64_t>("cash");
  t.card = row.get<std::int64_t>("card");
  t.click = row.get<std::int64_t>("click");
  t.payme = row.get<std::int64_t>("payme");
  t.transfer = row.get<std::int64_t>("transfer");
  t.debt = row.get<std::int64_t>("debt");
  t.total = row.get<std::int64_t>("total");
  t.refunds = row.get<std::int64_t>("refunds");
  t.checks = row.get<std::int64_t>("checks");
  t.bouquets_built = row.get<std::int64_t>("bouquets_built");
  t.orders_created = row.get<std::int64_t>("orders_created");
  return s;
}

}  // namespace

std::optional<Shift> find_shift(Db& db, std::int64_t organisation_id, std::int64_t shift_id) {
  return db.query("SELECT " SHIFT_COLUMNS " WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(shift_id, organisation_id)
      .first(read_shift);
}

std::optional<Shift> open_shift_of(Db& db, std::int64_t register_id) {
  return db.query("SELECT " SHIFT_COLUMNS " WHERE register_id = ?1 AND status = 'open'")
      .bind_all(register_id)
      .first(read_shift);
}

// `status = 'open'` evaluates to 1 or 0, so descending order puts an open shift first and the id
// decides among the rest. With shift 6 open and 7 closed the result is 6; with both closed it is
// 7.
std::optional<Shift> current_shift(Db& db, std::int64_t register_id) {
  return db
      .query("SELECT " SHIFT_COLUMNS
             " WHERE register_id = ?1 ORDER BY status = 'open' DESC, id DESC LIMIT 1")
      .bind_all(register_id)
      .first(read_shift);
}

// The number is worked out inside the INSERT, per register: the first shift gets 0 + 1 = 1, and
// after number 12 comes 13. The totals are not named, so they start from the table's defaults.
Shift open_shift(Db& db, const ShiftOpening& opening, TimePoint now) {
  db.query(
        "INSERT INTO cash_shifts (organisation_id, branch_id, register_id, user_id, number, status,"
        " opened_at, opening_cash, opening_cash_by_currency) VALUES (?1, ?2, ?3, ?4,"
        " (SELECT COALESCE(MAX(number), 0) + 1 FROM cash_shifts WHERE register_id = ?3), 'open',"
        " ?5, ?6, ?7)")
      .bind_all(opening.organisation_id, opening.branch_id, opening.register_id, opening.user_id,
                iso8601(now), opening.opening_cash, opening.opening_cash_by_currency)
      .run();
  return *find_shift(db, opening.organisation_id, db.last_insert_id());
}

// Only an open shift is changed, so closing a second time keeps the first closing time and count.
// The caller is not told whether a row matched.
void close_shift(Db& db, std::int64_t shift_id, std::optional<std::int64_t> closing_cash,
                 const json& closing_cash_by_currency, TimePoint now) {
  std::optional<json> by_currency;
  // A json null is passed on as an empty optional, the form in which read_shift reads a missing
  // count.
  if (!closing_cash_by_currency.is_null()) by_currency = closing_cash_by_currency;
  db.query(
        "UPDATE cash_shifts SET status = 'closed', closed_at = ?2, closing_cash = ?3,"
        " closing_cash_by_currency = ?4 WHERE id = ?1 AND status = 'open'")
      .bind_all(shift_id, iso8601(now), closing_cash, by_currency)
      .run();
}

std::optional<Shift> close_open_shift(Db& db, std::int64_t register_id, TimePoint now) {
  auto shift = open_shift_of(db, register_id);
  if (!shift) return std::nullopt;
  close_shift(db, shift->id, std::nullopt, nullptr, now);
  // Shift does not carry its organisation, which find_shift needs, so it is fetched separately.
  // `shift` still holds the values from before the close.
  auto organisation = db.query("SELECT organisation_id FROM cash_shifts WHERE id = ?1")
                          .bind_all(shift->id)
                          .first([](Row row) { return row.get<std::int64_t>("organisation_id"); });
  return find_shift(db, *organisation, shift->id);
}

// The sums are made by the database, so no earlier read can go stale and overwrite another sale. A
// negative figure subtracts: cash 500 with a delta of -200 becomes 300. `total` is added as given,
// not derived from the payment types.
void add_to_shift(Db& db, std::int64_t shift_id, const ShiftTotals& d) {
  db.query(
        "UPDATE cash_shifts SET cash = cash + ?2, card = card + ?3, click = click + ?4,"
        " payme = payme + ?5, transfer = transfer + ?6, debt = debt + ?7, total = total + ?8,"
        " refunds = refunds + ?9, checks = checks + ?10, bouquets_built = bouquets_built + ?11,"
        " orders_created = orders_created + ?12 WHERE id = ?1")
      .bind_all(shift_id, d.cash, d.card, d.click, d.payme, d.transfer, d.debt, d.total, d.refunds,
                d.checks, d.bouquets_built, d.orders_created)
      .run();
}

}  // namespace verbix::backend::store
