/*
 * Compares the price of each catalog item in a sale body with the price the shop would give it and
 * collects the mismatches. An item goes from raw JSON through the product lookup and the lookup of
 * its price list to shop_price, and a difference is recorded under the item's index. Items that
 * cannot be read or found are passed over in silence, so an empty result does not prove the body
 * well formed.
 */
#include "rules/sale_prices.h"

#include <map>

#include "core/money.h"
#include "platform/fields.h"
#include "rules/price_rule.h"
#include "store/catalog_repository.h"
#include "store/pricing_repository.h"

namespace verbix::backend {
namespace {

struct List {
  store::PriceList list;
  std::map<std::int64_t, std::int64_t> items;
};

// The effective price under a list: its price when positive, else retail.
std::int64_t shop_price(const store::Product& product, const List* list) {
  if (!list) return product.price;
  // Stays empty when the list has no entry for the product, which list_price can tell apart from
  // an entry of 0.
  std::optional<std::int64_t> explicit_price;
  if (auto item = list->items.find(product.id); item != list->items.end()) {
    explicit_price = item->second;
  }
  ListPrice price = list_price(list->list.price_type, list->list.discount_percent, product.price,
                               product.cost, explicit_price);
  // With retail 15000, a list price of 0 gives 15000 and one of 12000 gives 12000.
  return price.price > 0 ? price.price : product.price;
}

}  // namespace

std::vector<ChangedPrice> changed_prices(store::Db& db, std::int64_t organisation_id,
                                         const json& sale) {
  std::vector<ChangedPrice> changed;
  if (!sale.is_object() || !sale.contains("items") || !sale["items"].is_array()) return changed;
  // Holds each list for this call, including ids that were not found, so many lines naming one
  // list cost one lookup.
  std::map<std::int64_t, std::optional<List>> lists;
  auto list_of = [&](const json& item) -> const List* {
    if (!item.contains("priceListId")) return nullptr;
    auto id = id_value(item["priceListId"]);
    if (!id) return nullptr;
    auto found = lists.find(*id);
    if (found == lists.end()) {
      std::optional<List> loaded;
      if (auto list = store::find_price_list(db, organisation_id, *id)) {
        loaded = List{*list, store::price_list_items(db, list->id)};
      }
      found = lists.emplace(*id, std::move(loaded)).first;
    }
    // The pointer stays valid while later lists are added, because std::map does not move its
    // elements.
    return found->second ? &*found->second : nullptr;
  };
  const json& items = sale["items"];
  for (std::size_t index = 0; index < items.size(); ++index) {
    const json& item = items[index];
    if (!item.is_object() || item.value("type", std::string("product")) == "bouquet") continue;
    auto product_id = item.contains("productId") ? id_value(item["productId"]) : std::nullopt;
    if (!product_id) continue;
    auto product = store::find_product(db, organisation_id, *product_id);
    if (!product) continue;
    auto price = to_minor(item.value("price", json(nullptr)), 0);
    if (!price) continue;
    std::int64_t expected = shop_price(*product, list_of(item));
    if (*price != expected) {
      changed.push_back(
          {.index = index, .name = product->name, .shop_price = expected, .price = *price});
    }
  }
  return changed;
}

}  // namespace verbix::backend
