// The catalog: products with their stock as the asking till sees it,
// categories, warehouses, and quick creation and editing of products and
// categories from the till.
#include <algorithm>

#include "common/text.h"
#include "common/try.h"
#include "core/money.h"
#include "platform/path_id.h"
#include "platform/permissions.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "rules/amounts.h"
#include "rules/stock_status.h"
#include "store/catalog_repository.h"
#include "store/stock_repository.h"

namespace verbix::backend {
namespace {

// Ids become strings because JSON object keys must be strings: a quantity held under id 7 goes out
// under the key "7". Starting from json::object() means a product with no stock rows answers {}
// and not null.
json stock_map(const std::map<std::int64_t, std::int64_t>& by_id) {
  json out = json::object();
  for (const auto& [id, qty] : by_id) out[std::to_string(id)] = qty_json(qty);
  return out;
}

// `show_cost`: the purchase cost goes only to employees who may see it.
json product_json(const store::Product& p, const store::StockFigures& f, bool allow_negative,
                  bool show_cost) {
  bool service = p.kind == "service";
  std::int64_t available = f.available(allow_negative);
  std::int64_t for_viewer = f.available_for_viewer(allow_negative);
  // The status is worked out from the figure for the asking till, so it agrees with
  // availableForSource and may differ from what availableStock alone would suggest.
  std::string status = stock_status(service, allow_negative, for_viewer, p.min_stock);
  // One image is stored per product, but the answer also offers a list. The list holds that one
  // URL or is empty, so a product without a picture never yields a list with a blank entry.
  json images = json::array();
  if (!p.image_url.empty()) images.push_back(p.image_url);
  json product = {{"id", p.id},
                  {"branchId", or_null(p.branch_id)},
                  {"sku", p.sku},
                  {"internalBarcode", p.internal_barcode},
                  {"manufacturerBarcodes", p.manufacturer_barcodes},
                  {"kind", p.kind},
                  {"name", p.name},
                  {"categoryId", or_null(p.category_id)},
                  {"category", p.category},
                  {"subcategory", p.subcategory},
                  {"price", p.price},
                  {"cost", p.cost},
                  {"stock", qty_json(f.physical)},
                  {"reservedStock", qty_json(f.reserved)},
                  {"ownReservedStock", qty_json(f.own_reserved)},
                  {"orderedStock", qty_json(f.ordered)},
                  {"availableStock", qty_json(available)},
                  {"availableForSource", qty_json(for_viewer)},
                  {"status", status},
                  {"branchStocks", stock_map(f.by_branch)},
                  {"warehouseStocks", stock_map(f.by_warehouse)},
                  {"allowNegativeStock", allow_negative},
                  {"imageUrl", p.image_url},
                  {"imageUrls", std::move(images)},
                  {"color", p.color},
                  {"size", p.size},
                  {"height", p.height},
                  {"unit", p.unit},
                  {"minStock", qty_json(p.min_stock)},
                  {"supplier", p.supplier},
                  {"batches", json::array()}};
  // The key is removed, not zeroed, so a reader can tell "not shown to you" from a real cost of 0.
  // Any further field that reveals the purchase cost has to be dropped here as well.
  if (!show_cost) product.erase("cost");
  return product;
}

// Who asks, for the stock figures: the branch, and the till whose own
// reservation counts as its own.
Checked<store::StockViewer> viewer_of(Call& call) {
  VERBIX_TRY(auto branch_id, requested_branch(call, call.query, "branchId"));
  VERBIX_TRY(auto register_id, call.query.optional_id("registerId"));
  VERBIX_TRY(auto source, call.query.optional<std::string>("sourceClientId"));
  // A register named in the query wins; otherwise the session's own register is used. The source
  // stays unset when the query does not name one.
  if (!register_id) register_id = call.till().register_id;
  return store::StockViewer{branch_id, register_id, source, call.now};
}

// Stock figures are fetched in one call for all ids, and the negative-stock setting and the cost
// right are read once, as they depend on the branch and the person and not on the product. The
// output keeps the order and length of the input; lookup_product and product_answer rely on that
// when they pass one product and take element 0.
json products_json(Call& call, const store::StockViewer& viewer,
                   const std::vector<store::Product>& products) {
  std::vector<std::int64_t> ids;
  for (const auto& p : products) ids.push_back(p.id);
  auto figures = store::stock_figures(call.db(), call.till().organisation_id, viewer, ids);
  bool allow_negative = store::allow_negative_stock(call.db(), viewer.branch_id);
  bool show_cost = has_capability(person_at_till(call.db(), call.till()), "canViewCost");
  json out = json::array();
  for (const auto& p : products) {
    out.push_back(product_json(p, figures[p.id], allow_negative, show_cost));
  }
  return out;
}

Outcome list_products(Call& call) {
  // All query fields are read and checked before the catalog is searched, so a bad limit, offset,
  // sort or direction is refused without running the search.
  VERBIX_TRY(auto viewer, viewer_of(call));
  const Fields& q = call.query;
  VERBIX_TRY(auto search, q.value_or<std::string>("q", ""));
  VERBIX_TRY(auto category, q.value_or<std::string>("category", ""));
  VERBIX_TRY(auto limit, q.value_or<std::int64_t>("limit", 120));
  VERBIX_TRY(auto offset, q.value_or<std::int64_t>("offset", 0));
  VERBIX_TRY(auto sort, q.value_or<std::string>("sort", "name"));
  VERBIX_TRY(auto direction, q.value_or<std::string>("direction", "asc"));
  if (limit < 1 || limit > 500) return std::unexpected(q.invalid("limit", "числом от 1 до 500"));
  if (offset < 0) return std::unexpected(q.invalid("offset", "числом не меньше нуля"));
  if (sort != "name" && sort != "price") {
    return std::unexpected(q.invalid("sort", "одним из: name, price"));
  }
  // Only the direction is matched without regard to case: "DESC" is accepted, while "Price" as a
  // sort is refused.
  direction = ascii_lower(direction);
  bool descending = direction == "desc" || direction == "descending";
  if (!descending && direction != "asc" && direction != "ascending") {
    return std::unexpected(q.invalid("direction", "одним из: asc, ascending, desc, descending"));
  }
  std::string typed(trim(search));
  std::string chosen(trim(category));
  // "all" ends up the same as sending no category at all.
  if (chosen == "all") chosen.clear();

  const std::int64_t organisation = call.till().organisation_id;
  store::ProductPage page;
  // A scanned or typed code that names products exactly finds only those.
  auto exact = store::products_with_code(call.db(), organisation, typed);
  // This branch looks at the code alone: category, sort and direction play no part in it, and the
  // matches keep the order the store returned them in.
  if (!exact.empty()) {
    page.total = static_cast<std::int64_t>(exact.size());
    // Both ends are clamped so the iterators stay inside the vector. With 3 matches, offset 2 and
    // limit 120, first is begin + 2 and last is first + min(120, 1), which gives one product. With
    // offset 5, first is clamped to the end and the page is empty, while total still says 3.
    auto first = exact.begin() + std::min<std::int64_t>(offset, page.total);
    auto last = first + std::min<std::int64_t>(limit, exact.end() - first);
    page.products.assign(first, last);
  } else {
    // The store takes int, so the 64-bit values are narrowed here. The limit is already at most
    // 500, and the offset is capped at 1 << 30 (1073741824), which fits; a huge offset therefore
    // cannot wrap round to a negative one.
    page =
        store::list_products(call.db(), organisation,
                             {.search = typed,
                              .category = chosen,
                              .limit = static_cast<int>(limit),
                              .offset = static_cast<int>(std::min<std::int64_t>(offset, 1 << 30)),
                              .by_price = sort == "price",
                              .descending = descending});
  }
  // The limit and offset go back as they were asked for, not as clamped, so the till can work out
  // its next page from them and the total.
  return Reply(json{{"products", products_json(call, viewer, page.products)},
                    {"total", page.total},
                    {"limit", limit},
                    {"offset", offset}});
}

// The scanner's fallback: one product by sku or barcode, or none.
Outcome lookup_product(Call& call) {
  VERBIX_TRY(auto viewer, viewer_of(call));
  VERBIX_TRY(auto code, call.query.value_or<std::string>("code", ""));
  auto found =
      store::products_with_code(call.db(), call.till().organisation_id, std::string(trim(code)));
  // An unknown code is a normal answer with a null product, not an error, so the caller has to
  // test for null.
  if (found.empty()) return Reply(json{{"product", nullptr}});
  // Several products may match; the first is kept. Cutting the list before products_json saves
  // working out stock for products that would be thrown away.
  found.resize(1);
  return Reply(json{{"product", products_json(call, viewer, found)[0]}});
}

// The category a product is filed under, by name; a new name makes a new top category.
std::int64_t category_named(Call& call, const std::string& name) {
  const std::int64_t organisation = call.till().organisation_id;
  // Looking the name up first files later products under the category an earlier one created. The
  // function may write, so call it only once a category is really wanted.
  if (auto id = store::find_category_id(call.db(), organisation, name, std::nullopt)) return *id;
  store::CategoryFields fields;
  fields.name = name;
  fields.created_branch_id = call.till().branch_id;
  return store::insert_category(call.db(), organisation, fields);
}

// Reads the product fields present in the body over `fields`.
Checked<> read_product_fields(Call& call, store::ProductFields& fields) {
  // Works as a patch: a key missing from the body leaves the value already in `fields`.
  // create_product passes nearly blank fields and update_product a copy of the stored product, so
  // one reader serves both. On a refusal `fields` may be half changed, so callers must return
  // without storing it.
  const Fields& b = call.body;
  auto take_text = [&](const char* key, std::string& into) -> Checked<> {
    auto value = b.optional<std::string>(key);
    if (!value) return std::unexpected(value.error());
    // Two layers are unwrapped here: the outer one carries a refusal, the inner one says whether
    // there was a value. No value keeps the old text, while an empty string replaces it and so
    // clears the field.
    if (*value) into = std::string(trim(**value));
    return {};
  };
  if (b.has("name")) {
    auto name = b.text("name");
    if (!name) return std::unexpected(name.error());
    fields.name = *name;
  }
  if (b.has("kind")) {
    auto kind = b.text("kind");
    if (!kind) return std::unexpected(kind.error());
    if (*kind != "sale" && *kind != "service" && *kind != "consumable") {
      return std::unexpected(b.invalid("kind", "одним из: sale, service, consumable"));
    }
    fields.kind = *kind;
  }
  // Each key is paired with the member it fills, so a new plain text field needs only another
  // pair. The first one refused ends the whole function, not just the loop.
  for (auto [key, into] :
       {std::pair{"unit", &fields.unit}, std::pair{"color", &fields.color},
        std::pair{"size", &fields.size}, std::pair{"height", &fields.height},
        std::pair{"supplier", &fields.supplier}, std::pair{"imageUrl", &fields.image_url},
        std::pair{"sku", &fields.sku}, std::pair{"internalBarcode", &fields.internal_barcode}}) {
    VERBIX_TRY_VOID(take_text(key, *into));
  }
  // Must come after both kind and unit are read, since the default depends on the kind. It also
  // refills a unit that the body cleared.
  if (fields.unit.empty()) fields.unit = fields.kind == "service" ? "усл." : "шт.";
  if (b.has("manufacturerBarcodes")) {
    auto codes = b.optional<std::vector<std::string>>("manufacturerBarcodes");
    if (!codes) return std::unexpected(codes.error());
    // The list is replaced as a whole, not merged: a till adding one barcode has to send the old
    // ones too. A key present without a value empties the list.
    fields.manufacturer_barcodes = codes->value_or(std::vector<std::string>{});
  }
  if (b.has("price")) {
    auto price = b.money("price", 0);
    if (!price) return std::unexpected(price.error());
    fields.price = *price;
  }
  if (b.has("cost")) {
    auto cost = b.optional_money("cost", 0);
    if (!cost) return std::unexpected(cost.error());
    fields.cost = cost->value_or(0);
  }
  // These two checks stand outside the has() blocks on purpose: they judge the merged result,
  // whether or not the body carried a price or cost.
  if (fields.price <= 0) return std::unexpected(b.invalid("price", "суммой больше нуля"));
  if (fields.cost < 0) return std::unexpected(b.invalid("cost", "суммой не меньше нуля"));
  // A null minStock counts as not sent and keeps the current minimum, unlike a cost without a
  // value, which becomes 0.
  if (b.has("minStock") && !b.value()["minStock"].is_null()) {
    auto min_stock = to_minor(b.value()["minStock"], kQtyScale);
    if (!min_stock || *min_stock < 0)
      return std::unexpected(b.invalid("minStock", "количеством не меньше нуля"));
    fields.min_stock = *min_stock;
  }
  // categoryId takes precedence: when it is present, even without a value, the category name is
  // ignored. Without a value it takes the product out of its category. An id is looked up within
  // the organisation, so one belonging to another organisation is answered as not found.
  if (b.has("categoryId")) {
    auto id = b.optional_id("categoryId");
    if (!id) return std::unexpected(id.error());
    if (*id && !store::find_category(call.db(), call.till().organisation_id, **id)) {
      return std::unexpected(ApiError::not_found("Категория не найдена", "CATEGORY_NOT_FOUND"));
    }
    fields.category_id = *id;
  } else if (b.has("category")) {
    auto name = b.optional<std::string>("category");
    if (!name) return std::unexpected(name.error());
    std::string chosen = name->value_or("");
    // A blank name leaves the category as it was. Since category_named may insert a row, it runs
    // after the price, cost and minStock checks, so a body refused for those creates no category.
    if (!trim(chosen).empty()) fields.category_id = category_named(call, std::string(trim(chosen)));
  }
  // Runs last, so it also catches a service whose category was just cleared by categoryId.
  if (fields.kind == "service" && !fields.category_id)
    fields.category_id = category_named(call, "Услуги");
  return {};
}

// A code must name one product only.
Checked<> check_codes_free(Call& call, const store::ProductFields& fields,
                           std::optional<std::int64_t> self) {
  // The sku, the internal barcode and the manufacturer barcodes share one space: a barcode equal
  // to another product's sku is a conflict too, because scanning searches them together. Blank
  // codes are left out, as a product may lack them.
  std::vector<std::string> codes = fields.manufacturer_barcodes;
  if (!fields.sku.empty()) codes.push_back(fields.sku);
  if (!fields.internal_barcode.empty()) codes.push_back(fields.internal_barcode);
  for (const std::string& code : codes) {
    for (const auto& other :
         store::products_with_code(call.db(), call.till().organisation_id, code)) {
      // On creation `self` is empty and equals no id, so any holder of the code is a conflict. On
      // an update the product's own unchanged codes are passed over.
      if (other.id == self) continue;
      return std::unexpected(ApiError::conflict(
          "PRODUCT_CODE_TAKEN", "Код " + code + " уже занят товаром «" + other.name + "»"));
    }
  }
  return {};
}

// The written product as the till sees it in `branch_id`, announced to the other tills.
Outcome product_answer(Call& call, std::int64_t id, std::int64_t branch_id) {
  // The product is read back after the write, so the answer shows what was stored, such as a sku
  // assigned on the way. Callers must have written `id` already, because the result is used
  // without a check for absence.
  auto product = store::find_product(call.db(), call.till().organisation_id, id);
  call.emit({.name = "catalog:changed",
             .module = "catalog",
             .entity_type = "product",
             .entity_id = std::to_string(id),
             .payload = {{"productId", id}}});
  // Built here and not through viewer_of, which reads the branch and source from the query; in
  // these calls the branch comes from the body.
  store::StockViewer viewer{branch_id, call.till().register_id, call.source_client_id(), call.now};
  return Reply(json{{"product", products_json(call, viewer, {*product})[0]}});
}

// Quick creation from the till: a new product has no stock.
Outcome create_product(Call& call) {
  store::ProductFields fields;
  VERBIX_TRY(fields.branch_id, requested_branch(call, call.body, "branchId"));
  VERBIX_TRY_VOID(read_product_fields(call, fields));
  // read_product_fields checks a name only when the body has one, so its absence on creation is
  // caught here.
  if (fields.name.empty()) return std::unexpected(call.body.invalid("name", "названием товара"));
  // The number is drawn before check_codes_free and the insert, so a generated sku passes the same
  // check as a typed one. A service may stay without a sku.
  if (fields.kind != "service" && fields.sku.empty()) {
    fields.sku = store::next_sku(call.db(), call.till().organisation_id);
  }
  VERBIX_TRY_VOID(check_codes_free(call, fields, std::nullopt));
  auto id = store::insert_product(call.db(), call.till().organisation_id, fields, call.now);
  return product_answer(call, id, *fields.branch_id);
}

Outcome update_product(Call& call) {
  // This branch only decides whose stock the answer shows; it is not written to the product, which
  // keeps the branch it was loaded with.
  VERBIX_TRY(auto branch_id, requested_branch(call, call.body, "branchId"));
  auto id = path_id(call, "id");
  std::optional<store::Product> product;
  if (id) product = store::find_product(call.db(), call.till().organisation_id, *id);
  // A malformed id and an unknown one both leave `product` empty and get the same answer.
  if (!product) return std::unexpected(ApiError::not_found("Товар не найден", "PRODUCT_NOT_FOUND"));
  // Starting from the stored values is what lets a till send only the fields it changed.
  store::ProductFields fields = *product;
  VERBIX_TRY_VOID(read_product_fields(call, fields));
  VERBIX_TRY_VOID(check_codes_free(call, fields, product->id));
  store::update_product(call.db(), product->id, fields, call.now);
  return product_answer(call, product->id, branch_id);
}

json category_json(const store::Category& c) {
  json branch_ids = json::array();
  for (auto id : c.branch_ids) branch_ids.push_back(id);
  return {{"id", c.id},
          {"name", c.name},
          {"parentId", or_null(c.parent_id)},
          {"parentName", c.parent_name},
          {"imageUrl", c.image_url},
          {"sortOrder", c.sort_order},
          {"productCount", c.product_count},
          {"stock", qty_json(c.stock)},
          {"color", c.color},
          {"allBranches", c.all_branches},
          {"branchIds", std::move(branch_ids)},
          {"createdBranchId", or_null(c.created_branch_id)}};
}

Outcome list_categories(Call& call) {
  VERBIX_TRY(auto branch_id, requested_branch(call, call.query, "branchId"));
  json out = json::array();
  for (const auto& c : store::list_categories(call.db(), call.till().organisation_id, branch_id)) {
    out.push_back(category_json(c));
  }
  return Reply(json{{"categories", std::move(out)}});
}

Checked<> read_category_fields(Call& call, store::CategoryFields& fields,
                               std::optional<std::int64_t> self) {
  const Fields& b = call.body;
  const std::int64_t organisation = call.till().organisation_id;
  // An empty `self` means creation, where the name is required. On an update it is read only when
  // sent.
  if (b.has("name") || !self) {
    auto name = b.text("name");
    if (!name) return std::unexpected(name.error());
    fields.name = *name;
  }
  if (b.has("parentId")) {
    auto parent = b.optional_id("parentId");
    if (!parent) return std::unexpected(parent.error());
    if (*parent) {
      auto found = store::find_category(call.db(), organisation, **parent);
      if (!found)
        return std::unexpected(
            ApiError::not_found("Родительская категория не найдена", "CATEGORY_NOT_FOUND"));
      // Categories nest one level: a subcategory cannot hold others, nor hold itself.
      if (found->parent_id || **parent == self) {
        return std::unexpected(b.invalid("parentId", "категорией верхнего уровня"));
      }
    }
    // Reached with no value as well: a parentId sent without one moves the category to the top
    // level, while leaving the key out keeps the present parent.
    fields.parent_id = *parent;
  }
  auto text = [&](const char* key, std::string& into) -> Checked<> {
    auto value = b.optional<std::string>(key);
    if (!value) return std::unexpected(value.error());
    if (*value) into = **value;
    return {};
  };
  VERBIX_TRY_VOID(text("imageUrl", fields.image_url));
  VERBIX_TRY_VOID(text("color", fields.color));
  // Applies to updates too, so clearing the colour brings back the default.
  if (fields.color.empty()) fields.color = "#0875D1";
  auto sort_order = b.optional<std::int32_t>("sortOrder");
  if (!sort_order) return std::unexpected(sort_order.error());
  if (*sort_order) fields.sort_order = **sort_order;
  auto all = b.optional<bool>("allBranches");
  if (!all) return std::unexpected(all.error());
  if (*all) fields.all_branches = **all;
  // An array replaces the whole list, and an empty one clears it. Anything that is not an array is
  // ignored and keeps the current branches.
  if (b.has("branchIds") && b.value()["branchIds"].is_array()) {
    fields.branch_ids.clear();
    for (const json& id : b.value()["branchIds"]) {
      // Each element is wrapped in a small object so that it passes through the same id check as
      // an ordinary field. One bad element refuses the whole request.
      json holder = {{"id", id}};
      auto branch = Fields::body(holder).id("id");
      if (!branch)
        return std::unexpected(b.invalid("branchIds", "списком идентификаторов филиалов"));
      fields.branch_ids.push_back(*branch);
    }
  }
  return {};
}

Outcome create_category(Call& call) {
  store::CategoryFields fields;
  VERBIX_TRY(fields.created_branch_id, requested_branch(call, call.body, "createdBranchId"));
  // Set before the body is read, so it serves as the default: without branchIds the category
  // belongs to the creating branch, and a sent list replaces it.
  fields.branch_ids = {*fields.created_branch_id};
  VERBIX_TRY_VOID(read_category_fields(call, fields, std::nullopt));
  const std::int64_t organisation = call.till().organisation_id;
  // A repeat of the same creation (the till's queue has no key for it) finds the first one.
  auto id = store::find_category_id(call.db(), organisation, fields.name, fields.parent_id);
  // The parent is compared again, so a category counts as a repeat only when both name and parent
  // match. The same name under another parent is a new category.
  bool exists =
      id && store::find_category(call.db(), organisation, *id)->parent_id == fields.parent_id;
  if (!exists) {
    id = store::insert_category(call.db(), organisation, fields);
    call.emit({.name = "catalog:changed",
               .module = "catalog",
               .entity_type = "category",
               .entity_id = std::to_string(*id),
               .payload = {{"categoryId", *id}}});
  }
  // On a repeat this returns the category as first stored; colour, image or branches sent the
  // second time are not applied, and no event goes out.
  return Reply(
      json{{"category", category_json(*store::find_category(call.db(), organisation, *id))}});
}

Outcome update_category(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  auto id = path_id(call, "id");
  std::optional<store::Category> category;
  if (id) category = store::find_category(call.db(), organisation, *id);
  if (!category)
    return std::unexpected(ApiError::not_found("Категория не найдена", "CATEGORY_NOT_FOUND"));
  store::CategoryFields fields = *category;
  // Passing the id makes the name optional and lets the parent check refuse the category as its
  // own parent.
  VERBIX_TRY_VOID(read_category_fields(call, fields, category->id));
  store::update_category(call.db(), category->id, fields);
  call.emit({.name = "catalog:changed",
             .module = "catalog",
             .entity_type = "category",
             .entity_id = std::to_string(category->id),
             .payload = {{"categoryId", category->id}}});
  return Reply(json{
      {"category", category_json(*store::find_category(call.db(), organisation, category->id))}});
}

// There is no branch filter here: warehouses are listed for the organisation, and the flags go
// along so that the till can tell them apart.
Outcome list_warehouses(Call& call) {
  json out = json::array();
  for (const auto& w : store::list_warehouses(call.db(), call.till().organisation_id)) {
    out.push_back({{"id", w.id},
                   {"name", w.name},
                   {"branchId", or_null(w.branch_id)},
                   {"active", w.active},
                   {"enabled", w.enabled},
                   {"salesEnabled", w.sales_enabled}});
  }
  return Reply(json{{"warehouses", std::move(out)}});
}

}  // namespace

void add_catalog_routes(Router& router) {
  // Every work screen shows goods (selling, bouquets, the showcase, orders).
  const Rules read_goods{.rights = any_employee({query_branch("branchId")})};
  router.get("/api/products", list_products, read_goods);
  router.get("/api/products/lookup", lookup_product, read_goods);
  router.get("/api/categories", list_categories, read_goods);
  router.get("/api/warehouses", list_warehouses, {.rights = any_employee()});
  // The catalog itself is the stock keepers' (receiving goods, counting them).
  const std::vector<std::string> stock = {"canReceiveStock", "canInventoryStock"};
  const std::vector<std::string> stock_approval = {"pos.stock.receive", "pos.stock.inventory"};
  // The field named in body_branch must be the one the handler reads: branchId for products,
  // createdBranchId for a new category. If they drift apart, the right is checked for one branch
  // and the work done for another.
  router.post("/api/products", create_product,
              {.rights = needs(stock, {body_branch("branchId")}), .approval = stock_approval});
  router.put("/api/products/{id}", update_product,
             {.rights = needs(stock, {body_branch("branchId")}), .approval = stock_approval});
  router.post(
      "/api/categories", create_category,
      {.rights = needs(stock, {body_branch("createdBranchId")}), .approval = stock_approval});
  // update_category reads no single acting branch from the body, so no branch field is named in
  // its rights.
  router.put("/api/categories/{id}", update_category,
             {.rights = needs(stock), .approval = stock_approval});
}

}  // namespace verbix::backend
