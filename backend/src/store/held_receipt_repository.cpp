#include "store/held_receipt_repository.h"

namespace verbix::backend::store {
namespace {

#define HELD_COLUMNS                                                                            \
  "id, branch_id, register_id, user_id, client_held_receipt_id, number, customer_id,"           \
  " customer_name, comment, discount, delivery_amount, courier_user_id, payment_method, total," \
  " status, created_at FROM held_receipts"

HeldReceipt read_held(const Row& row) {
  HeldReceipt h;
  h.id = row.get<std::int64_t>("id");
  h.branch_id = row.get<std::int64_t>("branch_id");
  h.register_id = row.get<std::optional<std::int64_t>>("register_id");
  h.user_id = row.get<std::optional<std::int64_t>>("user_id");
  h.client_held_receipt_id = row.get<std::string>("client_held_receipt_id");
  h.number = row.get<std::string>("number");
  h.customer_id = row.get<std::optional<std::int64_t>>("customer_id");
  h.customer_name = row.get<std::string>("customer_name");
  h.comment = row.get<std::string>("comment");
  h.discount = row.get<std::int64_t>("discount");
  h.delivery_amount = row.get<std::int64_t>("delivery_amount");
  h.courier_user_id = row.get<std::optional<std::string>>("courier_user_id");
  h.payment_method = row.get<std::string>("payment_method");
  h.total = row.get<std::int64_t>("total");
  h.status = row.get<std::string>("status");
  h.created_at = row.get<std::string>("created_at");
  return h;
}

std::optional<HeldReceipt> with_items(Db& db, std::optional<HeldReceipt> receipt) {
  if (receipt)
    receipt->items = std::move(lines_of(db, LineTable::kHeldReceipt, {receipt->id})[receipt->id]);
  return receipt;
}

}  // namespace

void insert_held_receipt(Db& db, std::int64_t organisation_id, HeldReceipt& h, TimePoint now) {
  h.created_at = iso8601(now);
  db.query(
        "INSERT INTO held_receipts (organisation_id, branch_id, register_id, user_id,"
        " client_held_receipt_id, number, customer_id, customer_name, comment, discount,"
        " delivery_amount, courier_user_id, payment_method, total, status, created_at, updated_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?16)")
      .bind_all(organisation_id, h.branch_id, h.register_id, h.user_id, h.client_held_receipt_id,
                h.number, h.customer_id, h.customer_name, h.comment, h.discount, h.delivery_amount,
                h.courier_user_id, h.payment_method, h.total, h.status, h.created_at)
      .run();
  h.id = db.last_insert_id();
  insert_lines(db, LineTable::kHeldReceipt, h.id, h.items);
}

std::optional<HeldReceipt> find_held_receipt(Db& db, std::int64_t organisation_id,
                                             std::int64_t id) {
  return with_items(db, db.query("SELECT " HELD_COLUMNS " WHERE id = ?1 AND organisation_id = ?2")
                            .bind_all(id, organisation_id)
                            .first(read_held));
}

std::optional<HeldReceipt> find_held_receipt_by_client_id(Db& db, std::int64_t organisation_id,
                                                          const std::string& client_id) {
  return with_items(db, db.query("SELECT " HELD_COLUMNS
                                 " WHERE client_held_receipt_id = ?1 AND organisation_id = ?2")
                            .bind_all(client_id, organisation_id)
                            .first(read_held));
}

void set_held_receipt_status(Db& db, std::int64_t id, const std::string& status, TimePoint now) {
  db.query("UPDATE held_receipts SET status = ?2, updated_at = ?3 WHERE id = ?1")
      .bind_all(id, status, iso8601(now))
      .run();
}

}  // namespace verbix::backend::store
