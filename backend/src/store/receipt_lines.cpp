/*
 * Stores and loads receipt lines for two tables that differ in name and in the column that points
 * to the owner; LineTable picks the SQL and the rest of the code is shared. The order of lines
 * lives in a position column, written by insert_lines from the vector's order and used by lines_of
 * only for sorting, so it never appears in ReceiptLine. Lines are loaded for many owners with one
 * query and then grouped by owner.
 */
#include "store/receipt_lines.h"

namespace verbix::backend::store {

// The owner's id must be known before the call. Both statements list their columns in the same
// order, so one bind_all fits either; a column added to one has to be added to the other at the
// same place.
void insert_lines(Db& db, LineTable table, std::int64_t owner_id, std::vector<ReceiptLine>& lines) {
  // Two literal statements, so each stays in the connection's statement cache.
  const char* sql =
      table == LineTable::kSale
          ? "INSERT INTO sale_items (sale_id, position, type, product_id, bouquet_id, order_id,"
            " name, category, qty, price, base_price, discount, total, details)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"
          : "INSERT INTO held_receipt_items (held_receipt_id, position, type, product_id,"
            " bouquet_id, order_id, name, category, qty, price, base_price, discount, total,"
            " details) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
  // Numbering starts at 0 on each call, so three lines get 0, 1 and 2. Pass all lines of an owner
  // at once: a second call for the same owner would start from 0 again and mix the two sets when
  // they are sorted.
  int position = 0;
  for (ReceiptLine& line : lines) {
    db.query(sql)
        .bind_all(owner_id, position++, line.type, line.product_id, line.bouquet_id, line.order_id,
                  line.name, line.category, line.qty, line.price, line.base_price, line.discount,
                  line.total, line.details)
        .run();
    line.id = db.last_insert_id();
  }
}

// An owner without lines gets no key in the map, so callers must be ready for a missing entry. An
// id given twice does no harm, since IN returns each row once.
std::map<std::int64_t, std::vector<ReceiptLine>> lines_of(Db& db, LineTable table,
                                                          const std::vector<std::int64_t>& owners) {
  std::map<std::int64_t, std::vector<ReceiptLine>> out;
  if (owners.empty()) return out;
  json ids = json::array();
  for (auto id : owners) ids.push_back(id);
  // The ids travel as one JSON array in a single parameter, and the dialect supplies the SQL that
  // unpacks it. The text therefore doesn't change with the number of owners.
  const std::string owners_in = db.dialect().ids_in("?1");
  // Both variants rename their owner column to owner, which lets the loop below read either table.
  const std::string sql =
      table == LineTable::kSale
          ? "SELECT sale_id AS owner, id, type, product_id, bouquet_id, order_id, name, category,"
            " qty, price, base_price, discount, total, details FROM sale_items"
            " WHERE sale_id IN (" +
                owners_in + ") ORDER BY sale_id, position"
          : "SELECT held_receipt_id AS owner, id, type, product_id, bouquet_id, order_id, name,"
            " category, qty, price, base_price, discount, total, details FROM held_receipt_items"
            " WHERE held_receipt_id IN (" +
                owners_in + ") ORDER BY held_receipt_id, position";
  auto rows = db.query(sql).bind_all(ids);
  while (rows.next()) {
    Row row = rows.row();
    ReceiptLine line;
    line.id = row.get<std::int64_t>("id");
    line.type = row.get<std::string>("type");
    line.product_id = row.get<std::optional<std::int64_t>>("product_id");
    line.bouquet_id = row.get<std::optional<std::int64_t>>("bouquet_id");
    line.order_id = row.get<std::optional<std::int64_t>>("order_id");
    line.name = row.get<std::string>("name");
    line.category = row.get<std::string>("category");
    line.qty = row.get<std::int64_t>("qty");
    line.price = row.get<std::int64_t>("price");
    line.base_price = row.get<std::optional<std::int64_t>>("base_price");
    line.discount = row.get<std::int64_t>("discount");
    line.total = row.get<std::int64_t>("total");
    line.details = row.get<json>("details");
    // Appending is enough to keep the lines in order, because the rows arrive sorted by position
    // within each owner.
    out[row.get<std::int64_t>("owner")].push_back(std::move(line));
  }
  return out;
}

}  // namespace verbix::backend::store
