// Sales: one request, one transaction. The sale, its lines and payments are
// written, the goods leave the branch's sales warehouse, the till's cart
// reservation lets go of them, the shift's totals and the customer's balances
// move, and the change is announced — or nothing happens at all.
//
// A repeat with the same `clientSaleId` gets the first answer (the write helper
// keeps it); a repeat whose lines or payments differ is refused, so a receipt
// edited after a lost answer never passes for the sale that was recorded.
#include <algorithm>
#include <map>

#include "common/try.h"
#include "core/money.h"
#include "platform/permissions.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "routes/sale_print.h"
#include "rules/amounts.h"
#include "rules/goods_check.h"
#include "rules/loyalty_allowance.h"
#include "rules/sale_effects.h"
#include "rules/sale_figures.h"
#include "rules/sale_prices.h"
#include "rules/sale_request.h"
#include "store/catalog_repository.h"
#include "store/currency_repository.h"
#include "store/customer_repository.h"
#include "store/shift_repository.h"
#include "store/stock_repository.h"
#include "wire/receipt_line_json.h"

namespace verbix::backend {
namespace {

json payment_json(const store::SalePayment& p) {
  return {{"method", p.method},
          {"methodCode", p.method_code},
          {"methodLabel", p.method_label},
          {"paymentMethodId", or_null(p.payment_method_id)},
          {"amount", minor_to_json(p.amount, currency_scale(p.currency))},
          {"currency", p.currency},
          {"amountBase", p.amount_base},
          {"exchangeRate", p.exchange_rate}};
}

json sale_json(const store::Sale& s) {
  json items = json::array();
  for (const auto& line : s.items) items.push_back(receipt_line_json(line));
  json payments = json::array();
  for (const auto& payment : s.payments) payments.push_back(payment_json(payment));
  json out = {{"id", s.id},
              {"number", s.number},
              {"clientSaleId", s.client_sale_id},
              {"orderId", nullptr},
              {"items", std::move(items)},
              {"customerId", or_null(s.customer_id)},
              {"total", s.total},
              {"goodsTotal", s.goods_total},
              {"deliveryAmount", s.delivery_amount},
              {"discount", s.discount},
              {"bonusAccrued", s.bonus_accrued},
              {"salesChannelId", s.sales_channel_id},
              {"salesChannelName", s.sales_channel_name},
              {"currency", s.currency},
              {"paymentMethod", s.payment_method},
              {"payments", std::move(payments)},
              {"cashierId", or_null(s.cashier_id)},
              {"storeId", s.branch_id},
              {"registerId", s.register_id},
              {"shiftId", s.shift_id},
              {"createdAt", s.created_at},
              {"returns", json::array()},
              {"quickWorkflow", s.quick_workflow}};
  for (const auto& [key, value] : s.details.items()) out[key] = value;
  return out;
}

// The shift a sale lands in: the one the till names when it is this register's
// open shift, else the register's open shift. Texts name the shift ("смен") so
// the till's queue keeps the sale for a retry once a shift is open.
Checked<store::Shift> sale_shift(Call& call, std::int64_t register_id,
                                 std::optional<std::int64_t> named) {
  if (named) {
    if (auto shift = store::find_shift(call.db(), call.till().organisation_id, *named)) {
      std::string number = std::to_string(shift->number);
      if (shift->register_id != register_id) {
        return std::unexpected(ApiError::conflict(
            "SHIFT_OTHER_REGISTER",
            "Смена №" + number + " открыта на другой кассе. Откройте смену на этой кассе."));
      }
      if (shift->status != "open") {
        return std::unexpected(ApiError::conflict(
            "SHIFT_CLOSED",
            "Смена №" + number + " уже закрыта. Откройте смену и повторите продажу."));
      }
      return *shift;
    }
  }
  if (auto open = store::open_shift_of(call.db(), register_id)) return *open;
  return std::unexpected(ApiError::conflict(
      "SHIFT_NOT_OPEN", "Смена на этой кассе не открыта. Откройте смену перед продажей."));
}

// The sale's figures as the backend makes them: the till's total must agree
// with its lines, and its payments must carry that total at rates the shop had
// in force while the sale's shift was open (a sale sent later from the offline
// queue was made then).
Checked<SaleFigures> sale_figures_of(Call& call, const SaleRequest& sale,
                                     const store::Shift& shift) {
  SaleClaim claim{.discount = sale.discount, .delivery = sale.delivery_amount, .total = sale.total};
  for (const auto& line : sale.lines) {
    claim.lines.push_back({.qty = line.qty, .price = line.price, .discount = line.discount});
  }
  for (const auto& p : sale.payments) {
    claim.payments.push_back({.currency = p.currency,
                              .amount = p.amount,
                              .amount_base = p.amount_base,
                              .rate = p.exchange_rate});
  }
  const TimePoint since = parse_iso8601(shift.opened_at).value_or(call.now);
  ConfiguredRates rates;
  for (const char* code : {"USD", "RUB"}) {
    rates[code] = store::rates_in_force(call.db(), call.till().organisation_id, code, since);
  }
  return sale_figures(claim, rates);
}

// A price other than the shop's own was changed by hand: that takes the price right.
Checked<> check_prices(Call& call) {
  auto changed = changed_prices(call.db(), call.till().organisation_id, call.body.value());
  if (changed.empty()) return {};
  store::StaffRow person = person_at_till(call.db(), call.till());
  if (has_permission(person, "pos.sales.changePrice") ||
      has_permission(person, "pos.receipt.changePrice")) {
    return {};
  }
  const ChangedPrice& first = changed.front();
  return std::unexpected(
      ApiError::forbidden("PRICE_CHANGE_FORBIDDEN", "Цена «" + first.name + "» в чеке " +
                                                        sum_text(first.price) + ", в каталоге " +
                                                        sum_text(first.shop_price) +
                                                        ". У должности нет права менять цену.")
          .with("index", first.index));
}

// The accrual the till states must be the one the shop's bonus campaigns give.
Checked<> check_accrual(Call& call, const SaleRequest& sale) {
  if (!sale.customer_id) return {};  // nobody to credit: nothing is accrued
  BonusAccrual rules = bonus_accrual(call.db(), call.till(), call.body.value());
  const bool agrees =
      rules.exact ? sale.bonus_accrual == rules.most : sale.bonus_accrual <= rules.most;
  if (agrees) return {};
  return std::unexpected(ApiError::unprocessable(
      "BONUS_ACCRUAL_MISMATCH", "Начисление " + std::to_string(sale.bonus_accrual) +
                                    " бонусов не совпадает с правилами лояльности магазина (" +
                                    (rules.exact ? "" : "не больше ") + std::to_string(rules.most) +
                                    "). Обновите правила лояльности и повторите продажу."));
}

// The sale's customer as it stands, when the sale names one.
Checked<std::optional<store::Customer>> sale_customer(Call& call, const SaleRequest& sale) {
  if (!sale.customer_id) return std::optional<store::Customer>{};
  auto customer = store::find_customer(call.db(), call.till().organisation_id, *sale.customer_id);
  if (!customer || customer->status == "deleted") {
    return std::unexpected(ApiError::unprocessable(
        "CUSTOMER_NOT_FOUND", "Клиент не найден. Обновите список клиентов и выберите его снова."));
  }
  return customer;
}

std::optional<CustomerBalances> balances_of(const std::optional<store::Customer>& customer) {
  if (!customer) return std::nullopt;
  return CustomerBalances{.bonuses = customer->bonuses,
                          .card_bonus = customer->card_bonus_balance,
                          .has_card = customer->loyalty_card_id.has_value()};
}

// Goods leave the branch's sales warehouse, which must exist.
Checked<std::optional<std::int64_t>> sales_warehouse_for(Call& call, const Goods& goods,
                                                         std::int64_t branch_id) {
  if (goods.qty.empty()) return std::optional<std::int64_t>{};
  auto warehouse = store::sales_warehouse(call.db(), call.till().organisation_id, branch_id);
  if (!warehouse) {
    return std::unexpected(ApiError::conflict(
        "SALES_WAREHOUSE_MISSING",
        "Склад продаж не настроен для этого филиала (sales warehouse is not configured)."));
  }
  return warehouse;
}

// Sold, in one transaction.
Outcome create_sale(Call& call) {
  VERBIX_TRY(auto branch_id, session_branch(call));
  VERBIX_TRY(auto register_id, session_register(call));
  const std::int64_t organisation = call.till().organisation_id;
  VERBIX_TRY(auto request,
             read_sale_request(call.body, store::currency_config(call.db(), organisation)));
  VERBIX_TRY(auto shift, sale_shift(call, register_id, request.shift_id));
  VERBIX_TRY(auto figures, sale_figures_of(call, request, shift));
  VERBIX_TRY_VOID(check_prices(call));
  VERBIX_TRY(auto customer, sale_customer(call, request));
  VERBIX_TRY_VOID(check_accrual(call, request));
  // The effects follow the backend's own figures of the sale.
  request.total = figures.total;
  request.delivery_amount = figures.delivery;
  VERBIX_TRY(auto goods, goods_of(call, request.lines));
  VERBIX_TRY(auto effects, sale_effects(request, goods.products, balances_of(customer)));
  VERBIX_TRY(auto warehouse, sales_warehouse_for(call, goods, branch_id));
  VERBIX_TRY_VOID(check_available(call, goods, branch_id, register_id));

  store::Sale sale;
  sale.branch_id = branch_id;
  sale.register_id = register_id;
  sale.shift_id = shift.id;
  VERBIX_TRY(sale.client_sale_id, call.body.text("clientSaleId"));
  sale.customer_id = request.customer_id;
  sale.cashier_id = request.cashier_id ? request.cashier_id : call.till().user_id;
  sale.total = figures.total;
  sale.goods_total = effects.goods_total;
  sale.delivery_amount = figures.delivery;
  sale.discount = figures.discount;
  sale.bonus_accrued = effects.bonus_accrued;
  sale.currency = request.currency;
  sale.payment_method = request.payment_method;
  sale.sales_channel_id = request.sales_channel_id;
  sale.sales_channel_name = request.sales_channel_name;
  sale.quick_workflow = request.quick_workflow;
  sale.details["employeeAssignments"] = request.employee_assignments;
  sale.items = std::move(request.lines);
  sale.payments = std::move(request.payments);
  store::insert_sale(call.db(), organisation, sale, call.now);

  auto source = call.source_client_id();
  for (const auto& [product, qty] : effects.stock_out) {
    store::add_stock(call.db(), *warehouse, product, -qty);
    if (source) store::consume_cart_reservation(call.db(), register_id, *source, product, qty);
  }
  store::add_to_shift(call.db(), shift.id, effects.shift);
  if (customer && effects.customer) {
    store::apply_purchase(call.db(), *customer,
                          {.sale_id = sale.id,
                           .spent = effects.customer->spent,
                           .card_bonus_delta = effects.customer->card_bonus,
                           .bonuses_delta = effects.customer->bonuses,
                           .debt_charge = effects.customer->debt_charge,
                           .user_id = call.till().user_id},
                          call.now);
  }

  call.emit({.name = "sale:created",
             .module = "sales",
             .branch_id = branch_id,
             .register_id = register_id,
             .entity_type = "sale",
             .entity_id = std::to_string(sale.id),
             .payload = {{"saleId", sale.id},
                         {"number", sale.number},
                         {"total", sale.total},
                         {"registerId", register_id},
                         {"shiftId", shift.id},
                         {"customerId", or_null(sale.customer_id)}}});
  if (!effects.stock_out.empty()) {
    json ids = json::array();
    for (const auto& [product, qty] : effects.stock_out) ids.push_back(product);
    call.emit({.name = "stock:changed",
               .module = "warehouse",
               .branch_id = branch_id,
               .entity_type = "sale",
               .entity_id = std::to_string(sale.id),
               .payload = {{"reason", "sale"}, {"saleId", sale.id}, {"productIds", ids}}});
  }

  json answer = {{"sale", sale_json(sale)}, {"replayed", false}};
  // The receipt is queued in the sale's own transaction: the job exists exactly when the sale does.
  if (request.print_requested) {
    answer.update(queue_sale_print(call, {.sale = answer["sale"],
                                          .sale_id = sale.id,
                                          .target_device_id = request.print_target_device_id}));
  }
  return Reply(std::move(answer));
}

Checked<> same_sale_or_refuse(const json& stored_request, const json& stored_answer,
                              const json& repeat) {
  if (same_sale(stored_request, repeat)) return {};
  return std::unexpected(
      ApiError::conflict("SALE_KEY_REUSED",
                         "Этот чек уже проведён с другим составом или оплатой. Первая продажа "
                         "остаётся в силе: проверьте журнал чеков.")
          .with("sale", stored_answer.value("sale", json(nullptr))));
}

// The branch's sales, newest first, with optional register and shift filters.
Outcome list_sales(Call& call) {
  VERBIX_TRY(auto branch_id, requested_branch(call, call.query, "branchId"));
  VERBIX_TRY(auto limit, call.query.value_or<std::int64_t>("limit", 200));
  VERBIX_TRY(auto register_id, call.query.optional_id("registerId"));
  VERBIX_TRY(auto shift_id, call.query.optional_id("shiftId"));
  store::SaleFilter filter{.branch_id = branch_id,
                           .register_id = register_id,
                           .shift_id = shift_id,
                           .limit = static_cast<int>(std::clamp<std::int64_t>(limit, 1, 500))};
  json sales = json::array();
  for (const auto& sale : store::list_sales(call.db(), call.till().organisation_id, filter)) {
    sales.push_back(sale_json(sale));
  }
  return Reply(json{{"sales", std::move(sales)}});
}

// What a sale does that an approval key protects, judged by the shop's own
// prices and loyalty, not by what the till states about them.
bool sale_approval_scope(std::string_view permission, const Call& call) {
  const json& body = call.body.value();
  if (permission == "pos.sales.changePrice") {
    return !changed_prices(call.db(), call.till().organisation_id, body).empty();
  }
  // Most sales carry no discount: the store is read only for one that does.
  if (!sale_needs(permission, body) || permission != "pos.sales.applyDiscount") {
    return sale_needs(permission, body);
  }
  return sale_needs(permission, body, loyalty_allowance(call.db(), call.till(), body));
}

}  // namespace

std::optional<json> find_sale_answer(store::Db& db, std::int64_t organisation_id,
                                     std::int64_t sale_id) {
  auto sale = store::find_sale(db, organisation_id, sale_id);
  if (!sale) return std::nullopt;
  return sale_json(*sale);
}

void add_sale_routes(Router& router) {
  router.post("/api/sales", create_sale,
              {.rights = needs(kSelling),
               .key = "clientSaleId",
               .replay_check = same_sale_or_refuse,
               .approval = {"pos.sales.sell", "pos.sales.acceptPayment", "pos.sales.applyDiscount",
                            "pos.sales.changePrice", "pos.sales.customer", "pos.bouquets.sellReady",
                            "pos.print.receipt"},
               .approval_scope = sale_approval_scope});
  // The receipts of a branch: for its shift report, reprints and returns.
  router.get("/api/sales", list_sales,
             {.rights = needs({"canViewShiftFinance", "canReprintReceipt", "canRefund"},
                              {query_branch("branchId")})});
}

}  // namespace verbix::backend
