// Products and categories of an organisation. Stock lives in stock_repository;
// a product record here is what the product is, not how much of it there is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

// What a product is made of, as it is written.
struct ProductFields {
  std::optional<std::int64_t> branch_id;  // where it was created
  std::optional<std::int64_t> category_id;
  std::string sku;
  std::string internal_barcode;
  std::vector<std::string> manufacturer_barcodes;
  std::string kind = "sale";  // "sale", "service" or "consumable"
  std::string name;
  std::int64_t price = 0;  // sum
  std::int64_t cost = 0;   // sum
  std::string unit = "шт.";
  std::string color;
  std::string size;
  std::string height;
  std::int64_t min_stock = 0;  // thousandths
  std::string supplier;
  std::string image_url;
};

struct Product : ProductFields {
  std::int64_t id = 0;
  std::string category;     // the top category's name
  std::string subcategory;  // the product's own category when it has a parent
};

std::int64_t insert_product(Db& db, std::int64_t organisation_id, const ProductFields& fields,
                            TimePoint now);
void update_product(Db& db, std::int64_t product_id, const ProductFields& fields, TimePoint now);
std::optional<Product> find_product(Db& db, std::int64_t organisation_id, std::int64_t product_id);

struct ProductQuery {
  std::string search;    // as typed; matched case-insensitively, also without blanks; empty: all
  std::string category;  // a category name, matching the category or the subcategory; empty: all
  int limit = 120;
  int offset = 0;
  bool by_price = false;  // else by name
  bool descending = false;
};
struct ProductPage {
  std::vector<Product> products;
  std::int64_t total = 0;  // every match, not only this page
};
ProductPage list_products(Db& db, std::int64_t organisation_id, const ProductQuery& query);
// Products whose sku, internal barcode or a manufacturer barcode is exactly `code`.
std::vector<Product> products_with_code(Db& db, std::int64_t organisation_id,
                                        const std::string& code);
// The next free five-digit article number of the organisation.
std::string next_sku(Db& db, std::int64_t organisation_id);

struct CategoryFields {
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::string image_url;
  int sort_order = 0;
  std::string color = "#0875D1";
  bool all_branches = true;
  std::vector<std::int64_t> branch_ids;
  std::optional<std::int64_t> created_branch_id;
};
struct Category : CategoryFields {
  std::int64_t id = 0;
  std::string parent_name;
  std::int64_t product_count = 0;  // its own and its subcategories' products
  std::int64_t stock = 0;          // thousandths on hand in the branch's sales warehouse
};

// The categories a branch sees, with their counts and stock there.
std::vector<Category> list_categories(Db& db, std::int64_t organisation_id, std::int64_t branch_id);
std::optional<Category> find_category(Db& db, std::int64_t organisation_id,
                                      std::int64_t category_id);
std::optional<std::int64_t> find_category_id(Db& db, std::int64_t organisation_id,
                                             const std::string& name,
                                             std::optional<std::int64_t> parent_id);
std::int64_t insert_category(Db& db, std::int64_t organisation_id, const CategoryFields& fields);
// Renaming reaches the search text of every product filed under the category.
void update_category(Db& db, std::int64_t category_id, const CategoryFields& fields);

}  // namespace verbix::backend::store
