/*
 * Works out which products a receipt draws from stock and compares the totals with what the branch
 * can give. goods_of loads the products and has stock_taken sum the quantities; its Goods then go
 * to check_available, which reads the stock figures. Nothing here changes the stock.
 */
#include "rules/goods_check.h"

#include "rules/amounts.h"
#include "store/stock_repository.h"

namespace verbix::backend {

std::map<std::int64_t, std::int64_t> stock_taken(
    const std::vector<store::ReceiptLine>& lines,
    const std::map<std::int64_t, store::Product>& products) {
  std::map<std::int64_t, std::int64_t> taken;
  for (const auto& line : lines) {
    if (line.type == "bouquet" || !line.product_id) continue;
    auto product = products.find(*line.product_id);
    if (product == products.end() || product->second.kind == "service") continue;
    // A product on several lines is summed, so 1500 and 500 thousandths are checked together as
    // 2000.
    taken[*line.product_id] += line.qty;
  }
  return taken;
}

Checked<Goods> goods_of(Call& call, const std::vector<store::ReceiptLine>& lines) {
  Goods goods;
  for (const auto& line : lines) {
    // Each product is looked up once, however many lines name it.
    if (line.type == "bouquet" || !line.product_id || goods.products.contains(*line.product_id)) {
      continue;
    }
    auto product = store::find_product(call.db(), call.till().organisation_id, *line.product_id);
    if (!product) {
      return std::unexpected(ApiError::unprocessable(
          "PRODUCT_NOT_FOUND",
          "Товар «" + line.name + "» не найден в каталоге. Обновите каталог."));
    }
    goods.products.emplace(*line.product_id, std::move(*product));
  }
  goods.qty = stock_taken(lines, goods.products);
  return goods;
}

Checked<> check_available(Call& call, const Goods& goods, std::int64_t branch_id,
                          std::optional<std::int64_t> register_id) {
  // With nothing to take, the branch setting is not even read.
  if (goods.qty.empty() || store::allow_negative_stock(call.db(), branch_id)) return {};
  std::vector<std::int64_t> ids;
  for (const auto& [id, qty] : goods.qty) ids.push_back(id);
  store::StockViewer viewer{branch_id, register_id, call.source_client_id(), call.now};
  auto figures = store::stock_figures(call.db(), call.till().organisation_id, viewer, ids);
  // The map runs in ascending product id, so the refusal names the short product with the lowest
  // id.
  for (const auto& [id, qty] : goods.qty) {
    std::int64_t available = figures[id].available_for_viewer(false);
    if (qty <= available) continue;
    // at() relies on Goods built by goods_of, where every id in qty also has its product.
    const store::Product& product = goods.products.at(id);
    return std::unexpected(
        ApiError::conflict("INSUFFICIENT_STOCK", "Недостаточно остатка: «" + product.name +
                                                     "» — доступно " + qty_text(available) + " " +
                                                     product.unit + ", в чеке " + qty_text(qty) +
                                                     " " + product.unit + ".")
            .with("productId", id)
            .with("available", qty_json(available)));
  }
  return {};
}

}  // namespace verbix::backend
