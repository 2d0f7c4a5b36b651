// Client price lists and the prices they give products. The till resolves the
// prices of its cart through here and applies the same rule offline.
#include <set>

#include "common/text.h"
#include "common/try.h"
#include "platform/permissions.h"
#include "routes/routes.h"
#include "rules/price_rule.h"
#include "store/catalog_repository.h"
#include "store/pricing_repository.h"

namespace verbix::backend {
namespace {

// The till asks in chunks of this many products.
constexpr std::size_t kMaxResolved = 250;

// Shared by the listing and by price resolution, so both describe a list with the same fields.
// Items are left out; the listing adds them itself.
json price_list_json(const store::PriceList& l) {
  return {{"id", l.id},
          {"name", l.name},
          {"description", l.description},
          {"priceType", l.price_type},
          {"discountPercent", l.discount_percent},
          {"active", l.active},
          {"itemCount", l.item_count},
          {"clientCount", l.client_count},
          {"createdAt", l.created_at},
          {"updatedAt", l.updated_at}};
}

// Answers with the organisation's lists, each carrying its own prices. Items are read with one
// more query per list.
Outcome list_price_lists(Call& call) {
  json out = json::array();
  for (const auto& list : store::list_price_lists(call.db(), call.till().organisation_id)) {
    json record = price_list_json(list);
    // The till prices its cart offline from these.
    json items = json::array();
    // A list without items still gets an empty array, so the key is present in each record.
    for (const auto& [product, price] : store::price_list_items(call.db(), list.id)) {
      items.push_back({{"productId", product}, {"price", price}});
    }
    record["items"] = std::move(items);
    out.push_back(std::move(record));
  }
  return Reply(json{{"priceLists", std::move(out)}});
}

// Common end of the POST and GET forms: both reduce their input to a list id and unique product
// ids, and the pricing happens only here.
Outcome resolve(Call& call, std::int64_t list_id, const std::vector<std::int64_t>& product_ids) {
  const std::int64_t organisation = call.till().organisation_id;
  auto list = store::find_price_list(call.db(), organisation, list_id);
  // This lookup is what ties the list to the caller's organisation. The item query below takes
  // only a list id, so it must stay after this check.
  if (!list)
    return std::unexpected(ApiError::not_found("Прайс-лист не найден", "PRICE_LIST_NOT_FOUND"));
  auto items = store::price_list_items(call.db(), list->id);
  const bool show_cost = has_capability(person_at_till(call.db(), call.till()), "canViewCost");
  json rows = json::array();
  for (auto id : product_ids) {
    auto product = store::find_product(call.db(), organisation, id);
    // Unknown products are skipped without an error. The answer may hold fewer rows than were
    // asked for, so rows must be matched by productId, not by position.
    if (!product) continue;
    std::optional<std::int64_t> explicit_price;
    // Stays empty when the list has no entry for the product, which keeps "no own price" distinct
    // from an own price of 0.
    if (auto item = items.find(id); item != items.end()) explicit_price = item->second;
    ListPrice price = list_price(list->price_type, list->discount_percent, product->price,
                                 product->cost, explicit_price);
    json row = {{"productId", id},           {"sku", product->sku},
                {"name", product->name},     {"basePrice", product->price},
                {"baseCost", product->cost}, {"explicitPrice", or_null(explicit_price)},
                {"price", price.price},      {"source", price.source}};
    // The cost has already gone into the price calculation above; without the capability only the
    // field is dropped from the row.
    if (!show_cost) row.erase("baseCost");
    rows.push_back(std::move(row));
  }
  return Reply(json{{"priceList", price_list_json(*list)}, {"prices", std::move(rows)}});
}

// Product ids in order of first mention, each once.
Checked<std::vector<std::int64_t>> product_ids(const Fields& fields, const json& list) {
  std::vector<std::int64_t> ids;
  std::set<std::int64_t> seen;
  for (const json& value : list) {
    // Wrapping the bare value in a one-field object lets the ordinary id parser check it. A
    // failure is then reported against productIds, the field the caller actually sent.
    json holder = {{"id", value}};
    auto id = Fields::body(holder).id("id");
    if (!id)
      return std::unexpected(fields.invalid("productIds", "списком идентификаторов товаров"));
    // insert reports true only for an id not seen before, so [5, 3, 5] becomes [5, 3].
    if (seen.insert(*id).second) ids.push_back(*id);
  }
  // Checked after duplicates are dropped: 300 entries naming 250 different products pass, 251
  // different ones do not.
  if (ids.size() > kMaxResolved) {
    return std::unexpected(fields.invalid("productIds", "списком не длиннее 250 товаров"));
  }
  return ids;
}

Outcome resolve_posted(Call& call) {
  VERBIX_TRY(auto list_id, call.body.id("priceListId"));
  // A body without productIds is accepted and gives the list's header with no prices.
  json list = call.body.has("productIds") ? call.body.value()["productIds"] : json::array();
  if (!list.is_array()) return std::unexpected(call.body.invalid("productIds", "списком"));
  VERBIX_TRY(auto ids, product_ids(call.body, list));
  return resolve(call, list_id, ids);
}

// The same for tills that ask with a query: productIds comma-joined.
Outcome resolve_queried(Call& call) {
  VERBIX_TRY(auto list_id, call.query.id("priceListId"));
  VERBIX_TRY(auto joined, call.query.value_or<std::string>("productIds", ""));
  json list = json::array();
  // A view into joined, which must stay alive and unchanged until the loop ends.
  std::string_view rest = joined;
  // Cuts one part off the front per pass. Blank parts are dropped, so "12, ,7" gives "12" and "7";
  // with no comma left, the whole remainder is the last part.
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view part = trim(rest.substr(0, comma));
    // Ids are pushed as text, so this form relies on the id parser accepting strings as well as
    // numbers.
    if (!part.empty()) list.push_back(std::string(part));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  VERBIX_TRY(auto ids, product_ids(call.query, list));
  return resolve(call, list_id, ids);
}

}  // namespace

void add_price_list_routes(Router& router) {
  router.get("/api/client-price-lists", list_price_lists, {.rights = any_employee()});
  // Resolving changes nothing in the store, so the POST is declared as read work.
  router.post("/api/client-price-lists/resolve-prices", resolve_posted,
              {.rights = any_employee(), .work = Work::kRead});
  router.get("/api/client-price-lists/resolve-prices", resolve_queried, {.rights = any_employee()});
}

}  // namespace verbix::backend
