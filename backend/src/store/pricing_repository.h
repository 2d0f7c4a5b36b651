// Client price lists and their explicit item prices.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

// The first six fields after the id are not all that is stored: the times are too, but
// insert_price_list takes those from its clock argument.
struct PriceList {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::string price_type = "retail";  // "retail", "cost" or "wholesale"
  double discount_percent = 0;
  bool active = true;
  // Both counts are computed when the list is read and are not written back.
  std::int64_t item_count = 0;
  std::int64_t client_count = 0;
  std::string created_at;
  std::string updated_at;
};

// Ordered by name, inactive lists included.
std::vector<PriceList> list_price_lists(Db& db, std::int64_t organisation_id);
std::optional<PriceList> find_price_list(Db& db, std::int64_t organisation_id,
                                         std::int64_t price_list_id);
// Product id → the list's own price.
std::map<std::int64_t, std::int64_t> price_list_items(Db& db, std::int64_t price_list_id);

// Returns the new id; list.id is not used.
std::int64_t insert_price_list(Db& db, std::int64_t organisation_id, const PriceList& list,
                               TimePoint now);
// Inserts the price or replaces the existing one.
void set_price_list_item(Db& db, std::int64_t price_list_id, std::int64_t product_id,
                         std::int64_t price);

}  // namespace verbix::backend::store
