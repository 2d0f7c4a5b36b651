// Stock: warehouses, quantities per warehouse, the branch's negative-stock
// policy, and what is reserved (tills' open receipts and held receipts), with
// the arithmetic every product record and every sale check uses.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

// A till refreshes its cart reservation every 30 s; one not refreshed for this
// long belongs to a till that is gone and holds nothing any more.
inline constexpr std::chrono::seconds kCartReservationLifetime{120};

struct Warehouse {
  std::int64_t id = 0;
  std::optional<std::int64_t> branch_id;  // none: shared by the organisation
  std::string name;
  bool active = true;
  bool enabled = true;
  bool sales_enabled = true;
};

std::vector<Warehouse> list_warehouses(Db& db, std::int64_t organisation_id);
std::int64_t insert_warehouse(Db& db, std::int64_t organisation_id, const Warehouse& warehouse);
// Where a branch sells from: its own first active, enabled, sales-enabled
// warehouse, else such a shared one.
std::optional<std::int64_t> sales_warehouse(Db& db, std::int64_t organisation_id,
                                            std::int64_t branch_id);

bool allow_negative_stock(Db& db, std::int64_t branch_id);
void set_allow_negative_stock(Db& db, std::int64_t branch_id, bool allow);

// Adds (or with a negative delta takes) thousandths of a unit to a warehouse.
void add_stock(Db& db, std::int64_t warehouse_id, std::int64_t product_id, std::int64_t delta);

// Who looks at the stock: a branch and, for the till's own reservation, its
// register and realtime client id.
struct StockViewer {
  std::int64_t branch_id = 0;
  std::optional<std::int64_t> register_id;
  std::optional<std::string> source_client_id;
  TimePoint now;
};

// One product's stock as a viewer sees it, in thousandths.
struct StockFigures {
  std::int64_t physical = 0;      // on hand in the branch's sales warehouse
  std::int64_t reserved = 0;      // live cart reservations and held receipts of the branch
  std::int64_t own_reserved = 0;  // the viewer's own cart reservation, part of `reserved`
  std::int64_t ordered = 0;       // committed to orders
  std::map<std::int64_t, std::int64_t> by_branch;
  std::map<std::int64_t, std::int64_t> by_warehouse;

  // What nobody holds: never below 0 unless the branch sells below zero.
  std::int64_t available(bool allow_negative) const;
  // What this viewer may still sell: what nobody else holds. Equals available
  // plus own reservation, except that it never counts stock that is not there.
  std::int64_t available_for_viewer(bool allow_negative) const;
};

std::map<std::int64_t, StockFigures> stock_figures(Db& db, std::int64_t organisation_id,
                                                   const StockViewer& viewer,
                                                   const std::vector<std::int64_t>& product_ids);

struct ReservedQty {
  std::int64_t product_id = 0;
  std::int64_t qty = 0;
};

// Replaces one till's cart reservation; an empty list releases it. Drops the
// expired reservations of the organisation on the way. Returns whether what the
// till holds changed (a plain refresh changes nothing).
bool replace_cart_reservation(Db& db, std::int64_t organisation_id, std::int64_t branch_id,
                              std::int64_t register_id, const std::string& source_client_id,
                              const std::optional<std::string>& number,
                              const std::vector<ReservedQty>& lines, TimePoint now);
// A sale takes over what the till had reserved for the goods it sold.
void consume_cart_reservation(Db& db, std::int64_t register_id, const std::string& source_client_id,
                              std::int64_t product_id, std::int64_t qty);

}  // namespace verbix::backend::store
