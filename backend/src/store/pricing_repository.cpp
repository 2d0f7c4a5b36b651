/*
 * Stores client price lists and the prices set in them for single products. Lists are read through
 * one shared column text and one reader, which keeps the listing and the lookup alike. Item prices
 * are kept apart in price_list_items, keyed by list and product, and are loaded separately from
 * the list itself.
 */
#include "store/pricing_repository.h"

namespace verbix::backend::store {
namespace {

// Ends with the FROM clause and its alias l, so a query adds only its WHERE and ORDER BY. Both
// counts are worked out per list at read time, and customers marked deleted are left out of
// client_count.
#define PRICE_LIST_COLUMNS                                                                     \
  "l.id, l.name, l.description, l.price_type, l.discount_percent, l.active, l.created_at,"     \
  " l.updated_at,"                                                                             \
  " (SELECT COUNT(*) FROM price_list_items i WHERE i.price_list_id = l.id) AS item_count,"     \
  " (SELECT COUNT(*) FROM customers c WHERE c.price_list_id = l.id AND c.status <> 'deleted')" \
  " AS client_count FROM price_lists l"

// Needs the item_count and client_count aliases from PRICE_LIST_COLUMNS, so it cannot read a plain
// row of price_lists.
PriceList read_price_list(const Row& row) {
  PriceList l;
  l.id = row.get<std::int64_t>("id");
  l.name = row.get<std::string>("name");
  l.description = row.get<std::string>("description");
  l.price_type = row.get<std::string>("price_type");
  l.discount_percent = row.get<double>("discount_percent");
  l.active = row.get<bool>("active");
  l.item_count = row.get<std::int64_t>("item_count");
  l.client_count = row.get<std::int64_t>("client_count");
  l.created_at = row.get<std::string>("created_at");
  l.updated_at = row.get<std::string>("updated_at");
  return l;
}

}  // namespace

std::vector<PriceList> list_price_lists(Db& db, std::int64_t organisation_id) {
  // Lists that share a name are ordered by id, which keeps the order stable.
  auto rows =
      db.query("SELECT " PRICE_LIST_COLUMNS " WHERE l.organisation_id = ?1 ORDER BY l.name, l.id")
          .bind_all(organisation_id);
  std::vector<PriceList> out;
  while (rows.next()) out.push_back(read_price_list(rows.row()));
  return out;
}

std::optional<PriceList> find_price_list(Db& db, std::int64_t organisation_id,
                                         std::int64_t price_list_id) {
  return db.query("SELECT " PRICE_LIST_COLUMNS " WHERE l.id = ?1 AND l.organisation_id = ?2")
      .bind_all(price_list_id, organisation_id)
      .first(read_price_list);
}

// Holds only products with a price of their own; a product missing from the map has none in this
// list. The query takes no organisation, so the caller first establishes whose list it is, for
// example with find_price_list.
std::map<std::int64_t, std::int64_t> price_list_items(Db& db, std::int64_t price_list_id) {
  auto rows = db.query("SELECT product_id, price FROM price_list_items WHERE price_list_id = ?1")
                  .bind_all(price_list_id);
  std::map<std::int64_t, std::int64_t> out;
  while (rows.next()) {
    out[rows.row().get<std::int64_t>("product_id")] = rows.row().get<std::int64_t>("price");
  }
  return out;
}

std::int64_t insert_price_list(Db& db, std::int64_t organisation_id, const PriceList& list,
                               TimePoint now) {
  // ?7 is bound once and used twice, so a new list starts with equal created_at and updated_at.
  // The id, counts and times in the passed list are ignored.
  db.query(
        "INSERT INTO price_lists (organisation_id, name, description, price_type, discount_percent,"
        " active, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)")
      .bind_all(organisation_id, list.name, list.description, list.price_type,
                list.discount_percent, list.active, iso8601(now))
      .run();
  return db.last_insert_id();
}

void set_price_list_item(Db& db, std::int64_t price_list_id, std::int64_t product_id,
                         std::int64_t price) {
  // Setting a price again for the same list and product overwrites the old one instead of failing,
  // so a pair keeps one row.
  db.query(
        "INSERT INTO price_list_items (price_list_id, product_id, price) VALUES (?1, ?2, ?3)"
        " ON CONFLICT (price_list_id, product_id) DO UPDATE SET price = excluded.price")
      .bind_all(price_list_id, product_id, price)
      .run();
}

}  // namespace verbix::backend::store
