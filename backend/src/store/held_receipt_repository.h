// Receipts parked on the backend. While held, their product lines count as
// reserved stock of their branch (see stock_repository).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/db.h"
#include "store/receipt_lines.h"

namespace verbix::backend::store {

struct HeldReceipt {
  std::int64_t id = 0;
  std::int64_t branch_id = 0;
  std::optional<std::int64_t> register_id;
  std::optional<std::int64_t> user_id;
  std::string client_held_receipt_id;
  std::string number;
  std::optional<std::int64_t> customer_id;
  std::string customer_name;
  std::string comment;
  std::int64_t discount = 0;
  std::int64_t delivery_amount = 0;
  std::optional<std::string> courier_user_id;
  std::string payment_method = "cash";
  std::int64_t total = 0;
  std::string status = "held";  // "held", "restored" or "cancelled"
  std::string created_at;
  std::vector<ReceiptLine> items;
};

// Inserts the receipt and its lines, filling in the ids and the time.
void insert_held_receipt(Db& db, std::int64_t organisation_id, HeldReceipt& receipt, TimePoint now);
std::optional<HeldReceipt> find_held_receipt(Db& db, std::int64_t organisation_id, std::int64_t id);
std::optional<HeldReceipt> find_held_receipt_by_client_id(Db& db, std::int64_t organisation_id,
                                                          const std::string& client_id);
void set_held_receipt_status(Db& db, std::int64_t id, const std::string& status, TimePoint now);

}  // namespace verbix::backend::store
