// Receipts parked on the backend. A held receipt reserves its goods for as long
// as it is held, so other tills do not sell what a customer is coming back for;
// restoring it (the till's cart takes the goods over) or deleting it lets go.
#include "common/try.h"
#include "platform/path_id.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "rules/goods_check.h"
#include "rules/receipt_line.h"
#include "store/held_receipt_repository.h"
#include "store/stock_repository.h"
#include "wire/receipt_line_json.h"

namespace verbix::backend {
namespace {

json held_receipt_json(const store::HeldReceipt& h) {
  json items = json::array();
  for (const auto& line : h.items) items.push_back(receipt_line_json(line));
  return {{"id", h.id},
          {"clientHeldReceiptId", h.client_held_receipt_id},
          {"number", h.number},
          {"items", std::move(items)},
          {"customerId", or_null(h.customer_id)},
          {"customerName", h.customer_name},
          {"comment", h.comment},
          {"discount", h.discount},
          {"deliveryAmount", h.delivery_amount},
          {"courierUserId", or_null(h.courier_user_id)},
          {"paymentMethod", h.payment_method},
          {"total", h.total},
          {"userId", or_null(h.user_id)},
          {"storeId", h.branch_id},
          {"registerId", or_null(h.register_id)},
          {"status", h.status},
          {"createdAt", h.created_at}};
}

// Ids the till may send as numbers or texts; a local id it never mapped reads as none.
std::optional<std::int64_t> lenient_id(const Fields& fields, std::string_view key) {
  auto id = fields.optional_id(key);
  return id ? *id : std::nullopt;
}

std::optional<std::string> id_text(const Fields& fields, std::string_view key) {
  if (!fields.has(key)) return std::nullopt;
  const json& value = fields.value()[std::string(key)];
  if (value.is_string() && !value.get_ref<const std::string&>().empty())
    return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  return std::nullopt;
}

Outcome hold_receipt(Call& call) {
  VERBIX_TRY(auto branch_id, session_branch(call));
  const Fields& body = call.body;
  store::HeldReceipt held;
  held.branch_id = branch_id;
  held.register_id = call.till().register_id;
  VERBIX_TRY(held.client_held_receipt_id, body.text("clientHeldReceiptId"));
  VERBIX_TRY(auto items, body.records("items"));
  if (items.empty()) return std::unexpected(body.invalid("items", "непустым списком позиций"));
  for (const Fields& item : items) {
    VERBIX_TRY(auto line, read_receipt_line(item));
    held.items.push_back(std::move(line));
  }
  VERBIX_TRY(held.number, body.value_or<std::string>("number", ""));
  held.customer_id = lenient_id(body, "customerId");
  VERBIX_TRY(held.customer_name, body.value_or<std::string>("customerName", ""));
  VERBIX_TRY(held.comment, body.value_or<std::string>("comment", ""));
  VERBIX_TRY(auto discount, body.optional_money("discount", 0));
  VERBIX_TRY(auto delivery, body.optional_money("deliveryAmount", 0));
  VERBIX_TRY(auto total, body.optional_money("total", 0));
  held.discount = std::max<std::int64_t>(0, discount.value_or(0));
  held.delivery_amount = std::max<std::int64_t>(0, delivery.value_or(0));
  held.total = std::max<std::int64_t>(0, total.value_or(0));
  held.courier_user_id = id_text(body, "courierUserId");
  VERBIX_TRY(held.payment_method, body.value_or<std::string>("paymentMethod", "cash"));
  held.user_id = lenient_id(body, "userId");
  if (!held.user_id) held.user_id = call.till().user_id;

  VERBIX_TRY(auto goods, goods_of(call, held.items));
  VERBIX_TRY_VOID(check_available(call, goods, branch_id, held.register_id));
  store::insert_held_receipt(call.db(), call.till().organisation_id, held, call.now);
  // The goods move from the till's cart reservation to the held receipt's.
  auto source = call.source_client_id();
  if (source && held.register_id) {
    for (const auto& [product, qty] : goods.qty) {
      store::consume_cart_reservation(call.db(), *held.register_id, *source, product, qty);
    }
  }
  call.emit({.name = "held-receipt:created",
             .module = "sales",
             .branch_id = branch_id,
             .entity_type = "held-receipt",
             .entity_id = std::to_string(held.id),
             .payload = {{"heldReceiptId", held.id}, {"number", held.number}}});
  return Reply(json{{"heldReceipt", held_receipt_json(held)}});
}

// The path names the receipt by its server id or by the till's own id.
Checked<store::HeldReceipt> named_receipt(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  std::optional<store::HeldReceipt> found;
  if (auto id = path_id(call, "id")) found = store::find_held_receipt(call.db(), organisation, *id);
  if (!found)
    found = store::find_held_receipt_by_client_id(call.db(), organisation, call.param("id"));
  // The till's queue treats this text as "already done" for a restore or a delete.
  if (!found) {
    return std::unexpected(ApiError::not_found("Отложенный чек не найден (held receipt not found)",
                                               "HELD_RECEIPT_NOT_FOUND"));
  }
  return *found;
}

// Leaves the held state once; repeats answer the receipt as it is.
Outcome finish_holding(Call& call, const std::string& status, const std::string& event) {
  VERBIX_TRY(auto held, named_receipt(call));
  if (held.status == "held") {
    store::set_held_receipt_status(call.db(), held.id, status, call.now);
    held.status = status;
    call.emit({.name = event,
               .module = "sales",
               .branch_id = held.branch_id,
               .entity_type = "held-receipt",
               .entity_id = std::to_string(held.id),
               .payload = {{"heldReceiptId", held.id}, {"number", held.number}}});
  }
  return Reply(json{{"heldReceipt", held_receipt_json(held)}});
}

Outcome restore_receipt(Call& call) {
  return finish_holding(call, "restored", "held-receipt:restored");
}

Outcome delete_receipt(Call& call) {
  return finish_holding(call, "cancelled", "held-receipt:cancelled");
}

}  // namespace

void add_held_receipt_routes(Router& router) {
  router.post("/api/held-receipts", hold_receipt,
              {.rights = needs({"canHoldReceipt"}),
               .key = "clientHeldReceiptId",
               .approval = {"pos.sales.hold"}});
  router.post("/api/held-receipts/{id}/restore", restore_receipt,
              {.rights = needs({"canHoldReceipt"}), .approval = {"pos.sales.hold"}});
  router.del("/api/held-receipts/{id}", delete_receipt,
             {.rights = needs({"canHoldReceipt"}), .approval = {"pos.sales.hold"}});
}

}  // namespace verbix::backend
