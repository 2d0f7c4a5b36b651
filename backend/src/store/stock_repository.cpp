/*
 * Keeps warehouses, stock levels and cart reservations in SQL and turns them into figures per
 * product. stock_figures finds the branch's selling warehouse through sales_warehouse, then fills
 * one result map in three passes: stock levels, live cart reservations and held receipts. The
 * StockFigures methods derive from those sums what can still be sold. stock_figures and
 * replace_cart_reservation both take their expiry limit from cutoff, so a reservation stops
 * counting at the same moment it may be deleted.
 */
#include "store/stock_repository.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace verbix::backend::store {
namespace {

// The ids travel as one JSON array in a single bound parameter, which the dialect's ids_in
// unpacks, so the SQL text does not grow with the number of products.
json id_list(const std::vector<std::int64_t>& ids) {
  json list = json::array();
  for (auto id : ids) list.push_back(id);
  return list;
}

// Rows stamped at or before this moment have expired. At 12:05:00 the limit is 12:03:00: a row
// stamped 12:03:00 is dead, one stamped 12:03:01 still holds. The limit must keep the iso8601 form
// that updated_at is written in, since SQL compares the two.
std::string cutoff(TimePoint now) {
  return iso8601(now - kCartReservationLifetime);
}

// Stock figures add up rows a bad write may have made huge: the sums stop at
// the ends of the range instead of wrapping or failing the read.
std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // A sum overflows only when both operands have the same sign, so the sign of b tells which end
  // was passed.
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

std::int64_t minus(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  // A difference overflows only when the signs differ: taking away a negative b runs past the top,
  // taking away a positive one past the bottom.
  return b < 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

// Inactive and disabled warehouses are listed too; callers must look at the flags. The id settles
// equal sort_order values, which keeps the order stable.
std::vector<Warehouse> list_warehouses(Db& db, std::int64_t organisation_id) {
  auto query = db.query(
                     "SELECT id, branch_id, name, active, enabled, sales_enabled FROM warehouses"
                     " WHERE organisation_id = ?1 ORDER BY sort_order, id")
                   .bind_all(organisation_id);
  std::vector<Warehouse> out;
  while (query.next()) {
    Row row = query.row();
    out.push_back({row.get<std::int64_t>("id"), row.get<std::optional<std::int64_t>>("branch_id"),
                   row.get<std::string>("name"), row.get<bool>("active"), row.get<bool>("enabled"),
                   row.get<bool>("sales_enabled")});
  }
  return out;
}

// The id in `warehouse` is not written; the store assigns one, and that is returned. It has to be
// read before another insert on the same connection.
std::int64_t insert_warehouse(Db& db, std::int64_t organisation_id, const Warehouse& warehouse) {
  db.query(
        "INSERT INTO warehouses (organisation_id, branch_id, name, active, enabled, sales_enabled)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind_all(organisation_id, warehouse.branch_id, warehouse.name, warehouse.active,
                warehouse.enabled, warehouse.sales_enabled)
      .run();
  return db.last_insert_id();
}

std::optional<std::int64_t> sales_warehouse(Db& db, std::int64_t organisation_id,
                                            std::int64_t branch_id) {
  // `branch_id IS NULL` sorts before sort_order, so a warehouse of the branch with sort_order 9
  // still wins over a shared one with sort_order 1. Empty when no warehouse qualifies.
  return db
      .query(
          "SELECT id FROM warehouses WHERE organisation_id = ?1"
          " AND (branch_id = ?2 OR branch_id IS NULL) AND active = 1 AND enabled = 1"
          " AND sales_enabled = 1"
          " ORDER BY branch_id IS NULL, sort_order, id LIMIT 1")
      .bind_all(organisation_id, branch_id)
      .first([](Row row) { return row.get<std::int64_t>("id"); });
}

// An unknown branch reads as false, the stricter policy.
bool allow_negative_stock(Db& db, std::int64_t branch_id) {
  return db.query("SELECT allow_negative_stock FROM branches WHERE id = ?1")
      .bind_all(branch_id)
      .first([](Row row) { return row.get<bool>("allow_negative_stock"); })
      .value_or(false);
}

void set_allow_negative_stock(Db& db, std::int64_t branch_id, bool allow) {
  db.query("UPDATE branches SET allow_negative_stock = ?2 WHERE id = ?1")
      .bind_all(branch_id, allow)
      .run();
}

void add_stock(Db& db, std::int64_t warehouse_id, std::int64_t product_id, std::int64_t delta) {
  // The first movement creates the row with delta as its quantity, even a negative one; later
  // movements add to it within the same statement, so there is no separate read to go stale. With
  // no row, -500 stores -500, and a following 2000 makes it 1500.
  db.query(
        "INSERT INTO stock_levels (warehouse_id, product_id, qty) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (warehouse_id, product_id) DO UPDATE SET qty = stock_levels.qty + "
        "excluded.qty")
      .bind_all(warehouse_id, product_id, delta)
      .run();
}

std::int64_t StockFigures::available(bool allow_negative) const {
  // With physical 10000 and reserved 12000 this gives -2000, which is returned as it is when
  // negative stock is allowed and as 0 otherwise.
  std::int64_t free = minus(minus(physical, reserved), ordered);
  return allow_negative ? free : std::max<std::int64_t>(0, free);
}

std::int64_t StockFigures::available_for_viewer(bool allow_negative) const {
  // Only what others hold is taken off. With physical 1000, reserved 3000 and own_reserved 2000,
  // others hold 1000 and the result is 0; adding own_reserved to a clamped available() would
  // wrongly give 2000.
  std::int64_t free = minus(minus(physical, minus(reserved, own_reserved)), ordered);
  return allow_negative ? free : std::max<std::int64_t>(0, free);
}

std::map<std::int64_t, StockFigures> stock_figures(Db& db, std::int64_t organisation_id,
                                                   const StockViewer& viewer,
                                                   const std::vector<std::int64_t>& product_ids) {
  std::map<std::int64_t, StockFigures> figures;
  // Gives every requested product an entry, so one without any rows comes back with zeros instead
  // of missing. Duplicate ids fall together.
  for (auto id : product_ids) figures[id];
  if (product_ids.empty()) return figures;
  json ids = id_list(product_ids);
  auto sells_from = sales_warehouse(db, organisation_id, viewer.branch_id);

  // Reads all warehouses of the organisation, whatever their flags: the breakdown maps cover them
  // all, while physical counts the selling warehouse alone.
  auto levels = db.query(
                      "SELECT s.product_id, s.warehouse_id, w.branch_id, s.qty FROM stock_levels s"
                      " JOIN warehouses w ON w.id = s.warehouse_id"
                      " WHERE s.product_id IN (" +
                      db.dialect().ids_in("?1") +
                      ")"
                      " AND w.organisation_id = ?2")
                    .bind_all(ids, organisation_id);
  while (levels.next()) {
    Row row = levels.row();
    StockFigures& f = figures[row.get<std::int64_t>("product_id")];
    auto warehouse = row.get<std::int64_t>("warehouse_id");
    auto qty = row.get<std::int64_t>("qty");
    f.by_warehouse[warehouse] = plus(f.by_warehouse[warehouse], qty);
    // Stock in a shared warehouse belongs to no branch and appears only in by_warehouse.
    if (auto branch = row.get<std::optional<std::int64_t>>("branch_id"))
      f.by_branch[*branch] = plus(f.by_branch[*branch], qty);
    // Without a selling warehouse the empty optional equals no id, so physical stays 0.
    if (sells_from == warehouse) f.physical = plus(f.physical, qty);
  }

  // Sums the live reservations of the branch and, within them, the viewer's own share. When the
  // viewer has no register or client id, the comparison with NULL is not true and the CASE falls
  // to 0, so everything counts as held by others.
  auto carts =
      db.query("SELECT product_id, " + db.dialect().bounded_sum("qty", "4e18") + " AS qty, " +
               db.dialect().bounded_sum(
                   "CASE WHEN register_id = ?3 AND source_client_id = ?4 THEN qty ELSE 0 END",
                   "4e18") +
               " AS own FROM cart_reservations"
               " WHERE branch_id = ?1 AND updated_at > ?2"
               " AND product_id IN (" +
               db.dialect().ids_in("?5") + ") GROUP BY product_id")
          .bind_all(viewer.branch_id, cutoff(viewer.now), viewer.register_id,
                    viewer.source_client_id, ids);
  while (carts.next()) {
    Row row = carts.row();
    StockFigures& f = figures[row.get<std::int64_t>("product_id")];
    f.reserved = plus(f.reserved, row.get<std::int64_t>("qty"));
    f.own_reserved = plus(f.own_reserved, row.get<std::int64_t>("own"));
  }

  // Held receipts have no expiry: they count for as long as their status is 'held'. They never
  // enter own_reserved, so they also reduce what the viewer may sell.
  auto held = db.query("SELECT i.product_id, " + db.dialect().bounded_sum("i.qty", "4e18") +
                       " AS qty FROM held_receipts h"
                       " JOIN held_receipt_items i ON i.held_receipt_id = h.id"
                       " WHERE h.branch_id = ?1 AND h.status = 'held' AND i.type = 'product'"
                       " AND i.product_id IN (" +
                       db.dialect().ids_in("?2") + ") GROUP BY i.product_id")
                  .bind_all(viewer.branch_id, ids);
  while (held.next()) {
    Row row = held.row();
    StockFigures& f = figures[row.get<std::int64_t>("product_id")];
    f.reserved = plus(f.reserved, row.get<std::int64_t>("qty"));
  }
  // Orders do not hold stock yet: `ordered` stays 0 until they do.
  return figures;
}

// Lines naming a product the organisation does not have, or a service, hold nothing.
bool replace_cart_reservation(Db& db, std::int64_t organisation_id, std::int64_t branch_id,
                              std::int64_t register_id, const std::string& source_client_id,
                              const std::optional<std::string>& number,
                              const std::vector<ReservedQty>& lines, TimePoint now) {
  // What the till holds right now, by product. Expired rows are left out, so a cart coming back
  // after its lifetime counts as a change. The receipt number and the time stamp are left out as
  // well, which is why a plain refresh compares equal.
  auto holding = [&] {
    std::map<std::int64_t, std::int64_t> held;
    auto query = db.query(
                       "SELECT product_id, qty FROM cart_reservations"
                       " WHERE register_id = ?1 AND source_client_id = ?2 AND updated_at > ?3")
                     .bind_all(register_id, source_client_id, cutoff(now));
    while (query.next())
      held[query.row().get<std::int64_t>("product_id")] = query.row().get<std::int64_t>("qty");
    return held;
  };
  auto before = holding();
  std::map<std::int64_t, std::int64_t> wanted;
  // Several lines of one product become one row: 1000 and 500 are stored as 1500.
  for (const ReservedQty& line : lines) wanted[line.product_id] += line.qty;

  db.query("DELETE FROM cart_reservations WHERE organisation_id = ?1 AND updated_at <= ?2")
      .bind_all(organisation_id, cutoff(now))
      .run();
  // Removes the whole old set, so products no longer in the cart lose their reservation without
  // being named.
  db.query("DELETE FROM cart_reservations WHERE register_id = ?1 AND source_client_id = ?2")
      .bind_all(register_id, source_client_id)
      .run();
  std::string stamp = iso8601(now);
  for (const auto& [product, qty] : wanted) {
    // Selecting from products makes the filter part of the insert: a foreign product or a service
    // yields no row and no error.
    db.query(
          "INSERT INTO cart_reservations (register_id, source_client_id, product_id,"
          " organisation_id, branch_id, qty, number, updated_at)"
          " SELECT ?1, ?2, id, ?4, ?5, ?6, ?7, ?8 FROM products"
          " WHERE id = ?3 AND organisation_id = ?4 AND kind <> 'service'")
        .bind_all(register_id, source_client_id, product, organisation_id, branch_id, qty, number,
                  stamp)
        .run();
  }
  // Compares with what was stored, not with `wanted`, so lines that the insert filtered out do not
  // count as a change.
  return before != holding();
}

void consume_cart_reservation(Db& db, std::int64_t register_id, const std::string& source_client_id,
                              std::int64_t product_id, std::int64_t qty) {
  // Subtracts first, then deletes what is used up. Of 3000 reserved, a sale of 1000 leaves 2000; a
  // sale of 3000 or more removes the row. A negative row must not remain, as it would lower the
  // branch's reserved sum. updated_at is untouched, so a sale does not prolong the reservation.
  db.query(
        "UPDATE cart_reservations SET qty = qty - ?4"
        " WHERE register_id = ?1 AND source_client_id = ?2 AND product_id = ?3")
      .bind_all(register_id, source_client_id, product_id, qty)
      .run();
  db.query(
        "DELETE FROM cart_reservations"
        " WHERE register_id = ?1 AND source_client_id = ?2 AND product_id = ?3 AND qty <= 0")
      .bind_all(register_id, source_client_id, product_id)
      .run();
}

}  // namespace verbix::backend::store
