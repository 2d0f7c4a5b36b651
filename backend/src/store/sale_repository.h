// Sales with their lines and payments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"
#include "store/receipt_lines.h"

namespace verbix::backend::store {

struct SalePayment {
  std::string method;  // "cash", "card", "click", "payme", "transfer", "debt"
  std::string method_code;
  std::string method_label;
  std::optional<std::string> payment_method_id;
  std::int64_t amount = 0;  // in `currency`, smallest unit
  std::string currency = "UZS";
  std::int64_t amount_base = 0;  // sum
  double exchange_rate = 1;
};

struct Sale {
  std::int64_t id = 0;
  std::int64_t branch_id = 0;
  std::int64_t register_id = 0;
  std::int64_t shift_id = 0;
  std::int64_t number = 0;
  std::string client_sale_id;
  std::optional<std::int64_t> customer_id;
  std::optional<std::int64_t> cashier_id;
  std::int64_t total = 0;
  std::int64_t goods_total = 0;
  std::int64_t delivery_amount = 0;
  std::int64_t discount = 0;
  std::int64_t bonus_accrued = 0;
  std::string currency = "UZS";
  std::string payment_method = "cash";
  std::string sales_channel_id = "store";
  std::string sales_channel_name = "Магазин";
  bool quick_workflow = false;
  json details = json::object();  // employee assignments and other pass-through fields
  std::string created_at;
  std::vector<ReceiptLine> items;
  std::vector<SalePayment> payments;
};

// Inserts the sale with the branch's next number, its lines and payments,
// filling in the ids, the number and the time.
void insert_sale(Db& db, std::int64_t organisation_id, Sale& sale, TimePoint now);

struct SaleFilter {
  std::int64_t branch_id = 0;
  std::optional<std::int64_t> register_id;
  std::optional<std::int64_t> shift_id;
  int limit = 200;
};
// Newest first.
std::vector<Sale> list_sales(Db& db, std::int64_t organisation_id, const SaleFilter& filter);

}  // namespace verbix::backend::store
