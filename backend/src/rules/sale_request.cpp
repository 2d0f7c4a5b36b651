/*
 * Turns a sale's JSON body into a SaleRequest, stopping at the first field that fails, and answers
 * two questions on raw bodies: whether two describe one sale, and whether one needs a given
 * permission. Reading runs lines, payments, then receipt fields, since the payment method may be
 * derived from the payments. The comparison and the permission test work on JSON and not on a
 * SaleRequest, so they treat missing or unreadable fields by their own rules instead of refusing
 * them.
 */
#include "rules/sale_request.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "common/try.h"
#include "core/money.h"
#include "rules/receipt_line.h"
#include "rules/sale_figures.h"

namespace verbix::backend {
namespace {

std::string lower(std::string text) {
  return ascii_lower(trim(text));
}

// A payment method id arrives as a number or a text; it is kept as text.
std::optional<std::string> id_text(const json& value) {
  // An empty text counts as no id.
  if (value.is_string() && !value.get_ref<const std::string&>().empty())
    return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return std::nullopt;
}

// Reads one payment in dependency order: the currency sets the scale of the amount, and amount and
// rate together give the base amount when none was sent.
Checked<store::SalePayment> read_payment(const Fields& f, const store::CurrencyConfig& rates) {
  store::SalePayment p;
  VERBIX_TRY(auto method, f.text("method"));
  p.method = lower(method);
  VERBIX_TRY(auto code, f.value_or<std::string>("methodCode", ""));
  p.method_code = lower(code);
  VERBIX_TRY(p.method_label, f.value_or<std::string>("methodLabel", ""));
  if (f.has("paymentMethodId")) p.payment_method_id = id_text(f.value()["paymentMethodId"]);
  VERBIX_TRY(auto currency_text, f.value_or<std::string>("currency", "UZS"));
  auto currency = currency_code(currency_text);
  // An unknown currency is refused here, while an unknown receipt currency falls back to UZS,
  // because a payment's amount cannot be scaled without it.
  if (!currency) return std::unexpected(f.invalid("currency", "одной из валют: UZS, USD, RUB"));
  p.currency = *currency;
  VERBIX_TRY(p.amount, f.money("amount", currency_scale(p.currency)));
  if (p.amount < 0) return std::unexpected(f.invalid("amount", "суммой не меньше нуля"));
  VERBIX_TRY(auto rate, f.optional<double>("exchangeRate"));
  // A UZS payment has rate 1 whatever rate was sent.
  if (p.currency == "UZS") {
    p.exchange_rate = 1;
  } else {
    // A rate that is missing, zero, negative or not finite is replaced by the configured one, so
    // the sender's bad rate never reaches the conversion.
    p.exchange_rate = rate && std::isfinite(*rate) && *rate > 0 ? *rate : rates.rate(p.currency);
  }
  VERBIX_TRY(auto base, f.optional_money("amountBase", 0));
  // A base amount that was sent is kept as it is, with no comparison to amount times rate at this
  // point.
  if (base) {
    p.amount_base = *base;
  } else if (p.currency == "UZS") {
    p.amount_base = p.amount;
  } else {
    // Valued here only within range; the sale's figures refuse the rate itself.
    const double worth = static_cast<double>(p.amount) / 100.0 * p.exchange_rate;
    // The amount is in hundredths: 1250 at rate 12000 is 12.5 x 12000 = 150000 sum. The test is
    // written as a negated <= so that NaN is refused too, and it must come before the rounding,
    // since the result has to fit an integer.
    if (!(worth <= static_cast<double>(kMaxMoney))) {
      return std::unexpected(f.invalid("exchangeRate", "курсом магазина для этой валюты"));
    }
    p.amount_base = round_sum(worth);
  }
  if (p.amount_base < 0) return std::unexpected(f.invalid("amountBase", "суммой не меньше нуля"));
  return p;
}

// What identifies a sale, with every number in its exact smallest unit.
json fingerprint(const json& body) {
  // A missing key and an unreadable number both become null, so they compare equal to each other.
  auto minor = [](const json& object, const char* key, int scale) -> json {
    if (!object.is_object() || !object.contains(key)) return nullptr;
    auto value = to_minor(object[key], scale);
    return or_null(value);
  };
  // A missing field takes its default, so a body without a type matches one that says "product".
  auto text = [](const json& object, const char* key, const char* fallback) -> json {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return fallback;
    return lower(object[key].get<std::string>());
  };
  // The number 7 and the text "7" give the same id, so a change of JSON type alone does not make a
  // different sale.
  auto id = [](const json& object, const char* key) -> json {
    if (!object.is_object() || !object.contains(key)) return nullptr;
    const json& v = object[key];
    if (v.is_string()) return trim(v.get_ref<const std::string&>());
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return nullptr;
  };
  // Arrays compare element by element, so the order of payments matters as much as that of lines.
  // The receipt discount and delivery are not fields of their own here and count only through the
  // total.
  json out = {
      {"total", minor(body, "total", 0)}, {"items", json::array()}, {"payments", json::array()}};
  if (body.contains("items") && body["items"].is_array()) {
    for (const json& item : body["items"]) {
      out["items"].push_back({{"type", text(item, "type", "product")},
                              {"productId", id(item, "productId")},
                              {"bouquetId", id(item, "bouquetId")},
                              {"qty", minor(item, "qty", 3)},
                              {"price", minor(item, "price", 0)},
                              {"discount", minor(item, "discount", 0)}});
    }
  }
  if (body.contains("payments") && body["payments"].is_array()) {
    for (const json& payment : body["payments"]) {
      json currency = text(payment, "currency", "uzs");
      // The scale must follow the currency, which text() has already lowered; an absent currency
      // reads as "uzs" with scale 0.
      int scale = currency == "uzs" ? 0 : 2;
      out["payments"].push_back({{"method", text(payment, "method", "")},
                                 {"methodCode", text(payment, "methodCode", "")},
                                 {"currency", currency},
                                 {"amount", minor(payment, "amount", scale)},
                                 {"amountBase", minor(payment, "amountBase", 0)}});
    }
  }
  return out;
}

}  // namespace

// Matches lower case exactly, which read_payment guarantees; a payment built elsewhere needs its
// fields lowered first.
bool is_bonus(const store::SalePayment& payment) {
  return payment.method_code == "bonus";
}

// Either field is enough for debt, while a bonus goes by the code alone.
bool is_debt(const store::SalePayment& payment) {
  return payment.method == "debt" || payment.method_code == "debt";
}

Checked<SaleRequest> read_sale_request(const Fields& body, const store::CurrencyConfig& rates) {
  SaleRequest sale;
  VERBIX_TRY(auto items, body.records("items"));
  if (items.empty()) return std::unexpected(body.invalid("items", "непустым списком позиций"));
  // Checked before any line is read, so an overlong list costs no parsing; exactly 500 lines still
  // pass.
  if (items.size() > kMaxSaleLines) {
    return std::unexpected(
        body.invalid("items", "списком не длиннее " + std::to_string(kMaxSaleLines) + " позиций"));
  }
  for (const Fields& item : items) {
    VERBIX_TRY(auto line, read_receipt_line(item));
    sale.lines.push_back(std::move(line));
  }
  VERBIX_TRY(auto payments, body.records("payments"));
  for (const Fields& payment : payments) {
    VERBIX_TRY(auto line, read_payment(payment, rates));
    sale.payments.push_back(std::move(line));
  }
  VERBIX_TRY(sale.customer_id, body.optional_id("customerId"));
  VERBIX_TRY(sale.total, body.money("total", 0));
  VERBIX_TRY(auto delivery, body.optional_money("deliveryAmount", 0));
  VERBIX_TRY(auto discount, body.optional_money("discount", 0));
  VERBIX_TRY(auto accrual, body.optional_money("bonusAccrual", 0));
  sale.delivery_amount = delivery.value_or(0);
  sale.discount = discount.value_or(0);
  sale.bonus_accrual = accrual.value_or(0);
  // Runs after the defaults are filled in, so an absent amount passes as 0 and the refusal names
  // the first negative field.
  for (auto [key, value] : std::initializer_list<std::pair<const char*, std::int64_t>>{
           {"total", sale.total},
           {"deliveryAmount", sale.delivery_amount},
           {"discount", sale.discount},
           {"bonusAccrual", sale.bonus_accrual}}) {
    if (value < 0) return std::unexpected(body.invalid(key, "суммой не меньше нуля"));
  }
  VERBIX_TRY(auto currency, body.value_or<std::string>("currency", "UZS"));
  sale.currency = currency_code(currency).value_or("UZS");
  if (body.has("salesChannelId")) {
    if (auto id = id_text(body.value()["salesChannelId"])) sale.sales_channel_id = *id;
  }
  VERBIX_TRY(auto channel_name, body.optional<std::string>("salesChannelName"));
  // A blank name keeps the default; any other is stored untrimmed.
  if (channel_name && !trim(*channel_name).empty()) sale.sales_channel_name = *channel_name;
  VERBIX_TRY(auto method, body.value_or<std::string>("paymentMethod", ""));
  sale.payment_method = lower(method);
  // Two payments give "mixed", one gives its own method, none gives "cash". The payments must
  // already be read by now.
  if (sale.payment_method.empty()) {
    sale.payment_method = sale.payments.size() > 1    ? "mixed"
                          : sale.payments.size() == 1 ? sale.payments[0].method
                                                      : "cash";
  }
  VERBIX_TRY(sale.cashier_id, body.optional_id("cashierId"));
  if (body.has("employeeAssignments") && body.value()["employeeAssignments"].is_object()) {
    sale.employee_assignments = body.value()["employeeAssignments"];
  }
  VERBIX_TRY(sale.quick_workflow, body.value_or<bool>("quickWorkflow", false));
  // A shift opened offline whose local id was never mapped: the register's open shift stands in.
  if (body.has("shiftId")) {
    auto shift = body.optional_id("shiftId");
    // A failed read is dropped here and not returned, which leaves shift_id empty and lets the
    // sale go on.
    if (shift) sale.shift_id = *shift;
  }
  if (body.has("printRequest") && body.value()["printRequest"].is_object()) {
    const json& print = body.value()["printRequest"];
    // Only the JSON value true counts; 1 or the text "true" does not request a print.
    sale.print_requested = print.contains("enabled") && print["enabled"] == true;
    if (print.contains("targetDeviceId")) {
      sale.print_target_device_id = id_value(print["targetDeviceId"]).value_or(0);
    }
  }
  return sale;
}

bool same_sale(const json& first, const json& repeat) {
  return fingerprint(first) == fingerprint(repeat);
}

// Each known permission has its own branch that returns, and one without a branch falls through to
// true. A new permission is therefore required for every sale until a narrower test is added.
bool sale_needs(std::string_view permission, const json& body, const LoyaltyAllowance& loyalty) {
  // Null and empty text count as absent, but 0 counts as present.
  auto present = [](const json& object, const char* key) {
    return object.is_object() && object.contains(key) && !object[key].is_null() &&
           object[key] != "";
  };
  // A named empty array lets items be a reference in both cases, without copying the body's list.
  const json no_items = json::array();
  const json& items = body.contains("items") && body["items"].is_array() ? body["items"] : no_items;
  auto any_item = [&](auto&& test) { return std::any_of(items.begin(), items.end(), test); };

  if (permission == "pos.sales.applyDiscount") {
    // The allowance itself is still free: with 5000 allowed, 5000 passes and 5001 needs the
    // permission. An unreadable discount does not count as one.
    auto beyond = [](const json& object, std::int64_t allowed) {
      if (!object.is_object() || !object.contains("discount")) return false;
      auto value = to_minor(object["discount"], 0);
      return value && *value > allowed;
    };
    if (beyond(body, loyalty.receipt_discount)) return true;
    for (std::size_t index = 0; index < items.size(); ++index) {
      // Allowances are matched to lines by position, so they must be in the body's order; a line
      // past their end is allowed 0.
      const std::int64_t allowed =
          index < loyalty.line_discount.size() ? loyalty.line_discount[index] : 0;
      if (beyond(items[index], allowed)) return true;
    }
    return false;
  }
  if (permission == "pos.sales.changePrice") {
    return any_item([&](const json& item) {
      if (present(item, "priceListId") || !item.contains("basePrice")) return false;
      // Compares optionals: two unreadable prices are equal, while one unreadable and one readable
      // count as a change.
      return to_minor(item.value("price", json(nullptr)), 0) != to_minor(item["basePrice"], 0);
    });
  }
  if (permission == "pos.sales.customer") return present(body, "customerId");
  if (permission == "pos.bouquets.sellReady") {
    return any_item([&](const json& item) { return present(item, "bouquetId"); });
  }
  if (permission == "pos.print.receipt") {
    return body.contains("printRequest") && body["printRequest"].is_object() &&
           body["printRequest"].value("enabled", false) == true;
  }
  return true;  // selling and taking payment
}

}  // namespace verbix::backend
