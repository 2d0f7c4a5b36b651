/*
 * Reads and writes products and categories in SQL, with the parts that differ between databases
 * taken from db.dialect(). Each product row carries two derived columns, name_key for sorting and
 * search_text for searching, which are not accepted from callers but rebuilt by
 * refresh_search_text. That happens after a product is written and after a category is updated,
 * because the search text contains category names. Reads go the other way: one shared column list
 * joins a product to its category and that category's parent, and read_product turns the row into
 * a record. Categories are treated as two levels deep throughout.
 */
#include "store/catalog_repository.h"

#include "store/search_text.h"
#include "store/stock_repository.h"

namespace verbix::backend::store {
namespace {

// Every product query selects these, so one reader serves them all.
#define PRODUCT_COLUMNS                                                                   \
  "p.id, p.branch_id, p.category_id, p.sku, p.internal_barcode, p.manufacturer_barcodes," \
  " p.kind, p.name, p.price, p.cost, p.unit, p.color, p.size, p.height, p.min_stock,"     \
  " p.supplier, p.image_url, c.name AS category_name, pc.name AS parent_name"             \
  " FROM products p LEFT JOIN categories c ON c.id = p.category_id"                       \
  " LEFT JOIN categories pc ON pc.id = c.parent_id"

// Works only on rows selected with PRODUCT_COLUMNS, since it reads the joined names as well. A
// NULL sku or internal barcode comes back as an empty string, the reverse of what non_empty does
// on writing.
Product read_product(const Row& row) {
  Product p;
  p.id = row.get<std::int64_t>("id");
  p.branch_id = row.get<std::optional<std::int64_t>>("branch_id");
  p.category_id = row.get<std::optional<std::int64_t>>("category_id");
  p.sku = row.get<std::optional<std::string>>("sku").value_or("");
  p.internal_barcode = row.get<std::optional<std::string>>("internal_barcode").value_or("");
  p.manufacturer_barcodes = row.get<json>("manufacturer_barcodes").get<std::vector<std::string>>();
  p.kind = row.get<std::string>("kind");
  p.name = row.get<std::string>("name");
  p.price = row.get<std::int64_t>("price");
  p.cost = row.get<std::int64_t>("cost");
  p.unit = row.get<std::string>("unit");
  p.color = row.get<std::string>("color");
  p.size = row.get<std::string>("size");
  p.height = row.get<std::string>("height");
  p.min_stock = row.get<std::int64_t>("min_stock");
  p.supplier = row.get<std::string>("supplier");
  p.image_url = row.get<std::string>("image_url");
  auto own = row.get<std::optional<std::string>>("category_name");
  auto parent = row.get<std::optional<std::string>>("parent_name");
  // For a product filed under "Roses" inside "Flowers", category is "Flowers" and subcategory
  // "Roses". Filed directly under "Flowers", it gets category "Flowers" and an empty subcategory;
  // with no category both are empty.
  p.category = parent ? *parent : own.value_or("");
  p.subcategory = parent ? own.value_or("") : "";
  return p;
}

std::optional<std::string> non_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

bool five_digits(const std::string& text) {
  if (text.size() != 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The scanner reads "21000000" + the article from labels printed for
// five-digit articles; kept explicitly so lookups find it like any barcode.
std::string internal_barcode_of(const ProductFields& fields) {
  // A barcode given by the caller wins. Otherwise article 10001 yields "2100000010001", and an
  // article that is not exactly five digits yields an empty string, stored as NULL.
  if (!fields.internal_barcode.empty()) return fields.internal_barcode;
  return five_digits(fields.sku) ? "21000000" + fields.sku : "";
}

// Rebuilds the derived columns from the stored row, not from the caller's fields, because the
// category names come from the join in find_product. It must therefore run after the row is
// written. A product that is not in the given organisation is left alone.
void refresh_search_text(Db& db, std::int64_t organisation_id, std::int64_t product_id) {
  auto product = find_product(db, organisation_id, product_id);
  if (!product) return;
  // These views point into product's own strings, so product must stay alive and unchanged until
  // the update below has run. Supplier and unit are not among the searched fields.
  std::vector<std::string_view> fields{
      product->name,     product->sku,         product->internal_barcode,
      product->category, product->subcategory, product->color,
      product->size,     product->height};
  for (const std::string& code : product->manufacturer_barcodes) fields.push_back(code);
  db.query("UPDATE products SET name_key = ?2, search_text = ?3 WHERE id = ?1")
      .bind_all(product_id, fold_case(product->name), product_search_text(fields))
      .run();
}

}  // namespace

std::int64_t insert_product(Db& db, std::int64_t organisation_id, const ProductFields& fields,
                            TimePoint now) {
  std::string stamp = iso8601(now);
  // name_key and search_text start empty and are filled by the refresh below, which needs the new
  // id first. Parameter 18 is used twice, so a new product has equal creation and update times.
  db.query(
        "INSERT INTO products (organisation_id, branch_id, category_id, sku, internal_barcode,"
        " manufacturer_barcodes, kind, name, name_key, search_text, price, cost, unit, color, size,"
        " height, min_stock, supplier, image_url, created_at, updated_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '', '', ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16,"
        " ?17, ?18, ?18)")
      .bind_all(organisation_id, fields.branch_id, fields.category_id, non_empty(fields.sku),
                non_empty(internal_barcode_of(fields)), json(fields.manufacturer_barcodes),
                fields.kind, fields.name, fields.price, fields.cost, fields.unit, fields.color,
                fields.size, fields.height, fields.min_stock, fields.supplier, fields.image_url,
                stamp)
      .run();
  // Read straight after the insert, before another insert on this connection can change the last
  // id.
  auto id = db.last_insert_id();
  refresh_search_text(db, organisation_id, id);
  return id;
}

// The row is matched by id alone, so the caller must already have established that the product
// belongs to its organisation. fields.branch_id is ignored: the branch where a product was created
// stays as inserted.
void update_product(Db& db, std::int64_t product_id, const ProductFields& fields, TimePoint now) {
  db.query(
        "UPDATE products SET category_id = ?2, sku = ?3, internal_barcode = ?4,"
        " manufacturer_barcodes = ?5, kind = ?6, name = ?7, price = ?8, cost = ?9, unit = ?10,"
        " color = ?11, size = ?12, height = ?13, min_stock = ?14, supplier = ?15, image_url = ?16,"
        " updated_at = ?17 WHERE id = ?1")
      .bind_all(product_id, fields.category_id, non_empty(fields.sku),
                non_empty(internal_barcode_of(fields)), json(fields.manufacturer_barcodes),
                fields.kind, fields.name, fields.price, fields.cost, fields.unit, fields.color,
                fields.size, fields.height, fields.min_stock, fields.supplier, fields.image_url,
                iso8601(now))
      .run();
  // The refresh looks a product up within its organisation, which this function is not given, so
  // it is read from the row. An unknown id finds no row and the refresh is skipped.
  auto organisation = db.query("SELECT organisation_id FROM products WHERE id = ?1")
                          .bind_all(product_id)
                          .first([](Row row) { return row.get<std::int64_t>("organisation_id"); });
  if (organisation) refresh_search_text(db, *organisation, product_id);
}

// Does not look at the active flag, so an inactive product is still found by id, unlike in
// list_products and products_with_code.
std::optional<Product> find_product(Db& db, std::int64_t organisation_id, std::int64_t product_id) {
  return db.query("SELECT " PRODUCT_COLUMNS " WHERE p.id = ?1 AND p.organisation_id = ?2")
      .bind_all(product_id, organisation_id)
      .first(read_product);
}

ProductPage list_products(Db& db, std::int64_t organisation_id, const ProductQuery& query) {
  // The search is tried in two forms: typing "Red Rose" looks for "red rose" and for "redrose",
  // and a match on either is enough.
  std::string folded = fold_case(query.search);
  std::string compact = without_blanks(folded);
  ProductPage page;
  // Counts with the same joins, conditions and first four parameters as the page query below. A
  // filter changed in one must be changed in the other, or the total will not fit the pages.
  page.total = db.query(
                     "SELECT COUNT(*) AS n FROM products p"
                     " LEFT JOIN categories c ON c.id = p.category_id"
                     " LEFT JOIN categories pc ON pc.id = c.parent_id"
                     " WHERE p.organisation_id = ?1 AND p.active = 1"
                     " AND (?2 = '' OR c.name = ?2 OR pc.name = ?2)"
                     " AND (?3 = '' OR " +
                     db.dialect().contains("p.search_text", "?3") + " OR " +
                     db.dialect().contains("p.search_text", "?4") + ")")
                   .bind_all(organisation_id, query.category, folded, compact)
                   .first([](Row row) { return row.get<std::int64_t>("n"); })
                   .value_or(0);
  // A sort direction cannot be a bound parameter, so each of the four orders has its own CASE. The
  // three that do not apply are NULL on every row and leave the order alone. With by_price and
  // descending set, just the fourth has values. Equal prices then fall back to name ascending, and
  // the final id makes the order complete, so pages neither repeat nor skip a row while the data
  // stays the same.
  auto rows = db.query("SELECT " PRODUCT_COLUMNS
                       " WHERE p.organisation_id = ?1 AND p.active = 1"
                       " AND (?2 = '' OR c.name = ?2 OR pc.name = ?2)"
                       " AND (?3 = '' OR " +
                       db.dialect().contains("p.search_text", "?3") + " OR " +
                       db.dialect().contains("p.search_text", "?4") +
                       ")"
                       " ORDER BY CASE WHEN ?5 = 0 AND ?6 = 0 THEN p.name_key END ASC,"
                       " CASE WHEN ?5 = 0 AND ?6 = 1 THEN p.name_key END DESC,"
                       " CASE WHEN ?5 = 1 AND ?6 = 0 THEN p.price END ASC,"
                       " CASE WHEN ?5 = 1 AND ?6 = 1 THEN p.price END DESC, p.name_key, p.id"
                       " LIMIT ?7 OFFSET ?8")
                  .bind_all(organisation_id, query.category, folded, compact, query.by_price,
                            query.descending, query.limit, query.offset);
  while (rows.next()) page.products.push_back(read_product(rows.row()));
  return page;
}

std::vector<Product> products_with_code(Db& db, std::int64_t organisation_id,
                                        const std::string& code) {
  std::vector<Product> out;
  if (code.empty()) return out;
  // Several products may share a code, and all of them are returned in id order. EXISTS keeps a
  // product to one row even when its barcode list holds the code twice.
  auto rows = db.query("SELECT " PRODUCT_COLUMNS
                       " WHERE p.organisation_id = ?1 AND p.active = 1 AND (p.sku = ?2"
                       " OR p.internal_barcode = ?2"
                       " OR EXISTS (SELECT 1 FROM " +
                       db.dialect().json_elements("p.manufacturer_barcodes") +
                       " WHERE value = ?2))"
                       " ORDER BY p.id")
                  .bind_all(organisation_id, code);
  while (rows.next()) out.push_back(read_product(rows.row()));
  return out;
}

std::string next_sku(Db& db, std::int64_t organisation_id) {
  // Takes the highest five-digit article and adds one, so gaps are not filled: with 10001 and
  // 10005 the next is 10006. Inactive products count too, which keeps their articles from being
  // handed out again.
  auto highest =
      db.query(
            "SELECT MAX(CAST(sku AS BIGINT)) AS n FROM products WHERE organisation_id = ?1 AND " +
            db.dialect().all_digits("sku", 5))
          .bind_all(organisation_id)
          .first([](Row row) { return row.get<std::optional<std::int64_t>>("n"); });
  // Two levels of optional: the outer one is the row, the inner one the value. MAX over no
  // matching articles still returns a row, holding NULL, and numbering then starts at 10001.
  std::int64_t next = highest && *highest ? **highest + 1 : 10001;
  return std::to_string(next);
}

namespace {

// Leaves product_count and stock at 0, because find_category does not select them; list_categories
// fills them in itself.
Category read_category(const Row& row) {
  Category c;
  c.id = row.get<std::int64_t>("id");
  c.name = row.get<std::string>("name");
  c.parent_id = row.get<std::optional<std::int64_t>>("parent_id");
  c.parent_name = row.get<std::optional<std::string>>("parent_name").value_or("");
  c.image_url = row.get<std::string>("image_url");
  c.sort_order = row.get<int>("sort_order");
  c.color = row.get<std::string>("color");
  c.all_branches = row.get<bool>("all_branches");
  c.branch_ids = row.get<json>("branch_ids").get<std::vector<std::int64_t>>();
  c.created_branch_id = row.get<std::optional<std::int64_t>>("created_branch_id");
  return c;
}

}  // namespace

std::vector<Category> list_categories(Db& db, std::int64_t organisation_id,
                                      std::int64_t branch_id) {
  auto warehouse = sales_warehouse(db, organisation_id, branch_id);
  // A category is listed when it is open to all branches, was created in this one, or names it in
  // branch_ids. Both subqueries take in the category and its direct children: 3 products of its
  // own and 4 and 5 in two subcategories give 12. The product count spans all branches, while
  // stock is summed for the one warehouse, with COALESCE giving 0 where there are no rows. The
  // first sort key is false for top categories, so they come before subcategories.
  auto rows =
      db.query(
            "SELECT c.id, c.name, c.parent_id, pc.name AS parent_name, c.image_url,"
            " c.sort_order, c.color, c.all_branches, c.branch_ids, c.created_branch_id,"
            " (SELECT COUNT(*) FROM products p JOIN categories k ON k.id = p.category_id"
            "  WHERE p.active = 1 AND (k.id = c.id OR k.parent_id = c.id)) AS product_count,"
            " (SELECT COALESCE(SUM(s.qty), 0) FROM stock_levels s"
            "  JOIN products p ON p.id = s.product_id"
            "  JOIN categories k ON k.id = p.category_id"
            "  WHERE s.warehouse_id = ?3 AND p.active = 1 AND (k.id = c.id OR k.parent_id = c.id))"
            " AS stock"
            " FROM categories c LEFT JOIN categories pc ON pc.id = c.parent_id"
            " WHERE c.organisation_id = ?1 AND (c.all_branches = 1 OR c.created_branch_id = ?2"
            " OR EXISTS (SELECT 1 FROM " +
            db.dialect().json_elements("c.branch_ids") +
            " WHERE CAST(value AS BIGINT) = ?2))"
            " ORDER BY c.parent_id IS NOT NULL, c.sort_order, c.name, c.id")
          .bind_all(organisation_id, branch_id, warehouse);
  std::vector<Category> out;
  while (rows.next()) {
    Category c = read_category(rows.row());
    c.product_count = rows.row().get<std::int64_t>("product_count");
    c.stock = rows.row().get<std::int64_t>("stock");
    out.push_back(std::move(c));
  }
  return out;
}

// Finds a category whether or not a given branch may see it, and leaves product_count and stock at
// 0.
std::optional<Category> find_category(Db& db, std::int64_t organisation_id,
                                      std::int64_t category_id) {
  return db
      .query(
          "SELECT c.id, c.name, c.parent_id, pc.name AS parent_name, c.image_url, c.sort_order,"
          " c.color, c.all_branches, c.branch_ids, c.created_branch_id"
          " FROM categories c LEFT JOIN categories pc ON pc.id = c.parent_id"
          " WHERE c.id = ?1 AND c.organisation_id = ?2")
      .bind_all(category_id, organisation_id)
      .first(read_category);
}

// With a parent, only its direct children match. When several categories share the name, the
// lowest id is taken within the preferred group.
std::optional<std::int64_t> find_category_id(Db& db, std::int64_t organisation_id,
                                             const std::string& name,
                                             std::optional<std::int64_t> parent_id) {
  // Without a parent, a name finds a top category first, then any category.
  return db
      .query(
          "SELECT id FROM categories WHERE organisation_id = ?1 AND name = ?2"
          " AND (CAST(?3 AS BIGINT) IS NULL OR parent_id = ?3)"
          " ORDER BY parent_id IS NOT NULL, id LIMIT 1")
      .bind_all(organisation_id, name, parent_id)
      .first([](Row row) { return row.get<std::int64_t>("id"); });
}

std::int64_t insert_category(Db& db, std::int64_t organisation_id, const CategoryFields& fields) {
  db.query(
        "INSERT INTO categories (organisation_id, parent_id, name, image_url, sort_order, color,"
        " all_branches, branch_ids, created_branch_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind_all(organisation_id, fields.parent_id, fields.name, fields.image_url, fields.sort_order,
                fields.color, fields.all_branches, json(fields.branch_ids),
                fields.created_branch_id)
      .run();
  return db.last_insert_id();
}

// created_branch_id is not written here, so the value given at insertion stays even if fields
// holds another.
void update_category(Db& db, std::int64_t category_id, const CategoryFields& fields) {
  db.query(
        "UPDATE categories SET parent_id = ?2, name = ?3, image_url = ?4, sort_order = ?5,"
        " color = ?6, all_branches = ?7, branch_ids = ?8 WHERE id = ?1")
      .bind_all(category_id, fields.parent_id, fields.name, fields.image_url, fields.sort_order,
                fields.color, fields.all_branches, json(fields.branch_ids))
      .run();
  // Products of direct subcategories are included because their search text holds the parent's
  // name as well. This runs on every update, and a move to another parent needs it just as a new
  // name does.
  auto products = db.query(
                        "SELECT p.id, p.organisation_id FROM products p"
                        " JOIN categories k ON k.id = p.category_id"
                        " WHERE k.id = ?1 OR k.parent_id = ?1")
                      .bind_all(category_id);
  // The ids are collected first so that reading is finished before the refresh starts updating the
  // same products table.
  std::vector<std::pair<std::int64_t, std::int64_t>> ids;
  while (products.next()) {
    ids.emplace_back(products.row().get<std::int64_t>("organisation_id"),
                     products.row().get<std::int64_t>("id"));
  }
  for (auto [organisation, product] : ids) refresh_search_text(db, organisation, product);
}

}  // namespace verbix::backend::store
