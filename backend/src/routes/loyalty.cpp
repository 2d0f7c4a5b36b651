// Loyalty rules, which the till evaluates itself, and loyalty cards.
#include "common/try.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "store/customer_repository.h"
#include "store/loyalty_repository.h"

namespace verbix::backend {
namespace {

// Hands the loyalty rules to the till and looks up and issues loyalty cards, all within the till's
// organisation. Rules go out whole, with their conditions as plain fields, and no discount is
// calculated here. Cards are found and stored by a number stripped of blanks, and both paths must
// use the same stripping or an issued card could not be found again. Issuing checks the number,
// discount, holder and duplicates before inserting, then emits an event and replies with the
// stored card.
json rule_json(const store::LoyaltyRule& r) {
  return {{"id", r.id},
          {"name", r.name},
          {"type", r.type},
          {"description", r.description},
          {"active", r.active},
          {"priority", r.priority},
          {"stackable", r.stackable},
          {"stopProcessing", r.stop_processing},
          {"discountType", r.discount_type},
          {"discountValue", r.discount_value},
          {"buyQty", r.buy_qty},
          {"getQty", r.get_qty},
          {"customerGroupId", or_null(r.customer_group_id)},
          {"customerGroupName", r.customer_group_name},
          {"branchIds", r.branch_ids},
          {"categoryIds", r.category_ids},
          {"productIds", r.product_ids},
          {"daysOfWeek", r.days_of_week},
          {"startsAt", r.starts_at},
          {"endsAt", r.ends_at},
          {"startTime", r.start_time},
          {"endTime", r.end_time},
          {"timezone", r.timezone}};
}

// A card without a holder is valid: its "clientId" goes out as null.
json card_json(const store::LoyaltyCard& k) {
  return {{"id", k.id},
          {"cardNumber", k.card_number},
          {"tier", k.tier},
          {"bonusBalance", k.bonus_balance},
          {"discountPercent", k.discount_percent},
          {"clientId", or_null(k.client_id)},
          {"clientName", k.client_name}};
}

// Card numbers are typed and scanned with stray blanks; none of them count.
std::string card_number(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Blanks are dropped inside the number as well as at its ends, so "12 34\t5" becomes "12345".
    // Other separators, such as a dash, stay and make a different number.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// Nothing is filtered at this point: the active flag, dates, weekdays and hours are sent along for
// the till to apply.
Outcome list_rules(Call& call) {
  json rules = json::array();
  for (const auto& rule : store::list_loyalty_rules(call.db(), call.till().organisation_id)) {
    rules.push_back(rule_json(rule));
  }
  return Reply(json{{"rules", std::move(rules)}});
}

Outcome card_by_number(Call& call) {
  // Stripped before the search, and the error quotes this stripped form, so the cashier sees what
  // was actually looked for.
  std::string number = card_number(call.param("number"));
  auto card = store::find_card_by_number(call.db(), call.till().organisation_id, number);
  if (!card) {
    return std::unexpected(
        ApiError::not_found("Карта «" + number + "» не найдена", "LOYALTY_CARD_NOT_FOUND"));
  }
  return Reply(json{{"loyaltyCard", card_json(*card)}});
}

Outcome create_card(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  store::LoyaltyCard card;
  VERBIX_TRY(auto number, call.body.value_or<std::string>("cardNumber", ""));
  card.card_number = card_number(number);
  // Tested after stripping, so a number made only of blanks is refused like a missing one.
  if (card.card_number.empty()) {
    return std::unexpected(ApiError::bad_request("Укажите номер карты", "VALIDATION_ERROR")
                               .with("field", "cardNumber"));
  }
  VERBIX_TRY(auto tier, call.body.value_or<std::string>("tier", ""));
  // An empty tier leaves the value a new LoyaltyCard starts with, instead of overwriting it with
  // an empty text.
  if (!tier.empty()) card.tier = tier;
  // A missing discount means 5 percent, not none; a card without a discount has to send 0
  // explicitly.
  VERBIX_TRY(card.discount_percent, call.body.value_or<double>("discountPercent", 5));
  if (card.discount_percent < 0 || card.discount_percent > 100) {
    return std::unexpected(call.body.invalid("discountPercent", "процентом от 0 до 100"));
  }
  VERBIX_TRY(card.client_id, call.body.optional_id("clientId"));
  // The holder is looked up within the organisation, so a card cannot be tied to another
  // organisation's customer.
  if (card.client_id && !store::find_customer(call.db(), organisation, *card.client_id)) {
    return std::unexpected(ApiError::not_found("Клиент не найден", "CUSTOMER_NOT_FOUND"));
  }
  // A taken number is a conflict even if the request is otherwise identical. The existing card
  // travels with the error, so the caller can show or use it without a second lookup.
  if (auto existing = store::find_card_by_number(call.db(), organisation, card.card_number)) {
    return std::unexpected(
        ApiError::conflict("LOYALTY_CARD_EXISTS", "Карта «" + card.card_number + "» уже выпущена")
            .with("loyaltyCard", card_json(*existing)));
  }
  auto id = store::insert_card(call.db(), organisation, card, call.now);
  // Under the customers' module, as customer:created: tills refresh their customer list on it.
  call.emit({.name = "loyalty-card:created",
             .module = "catalog",
             .entity_type = "loyalty-card",
             .entity_id = std::to_string(id),
             .payload = {{"loyaltyCardId", id}}});
  // The card is read back by its new id, since the local record never had its id or the holder's
  // name filled in.
  return Reply(json{{"loyaltyCard", card_json(*store::find_card(call.db(), organisation, id))}});
}

}  // namespace

// Reading the rules is open to any employee, while the card routes ask for customer rights, since
// they reveal or create data tied to a customer.
void add_loyalty_routes(Router& router) {
  router.get("/api/pos/loyalty", list_rules, {.rights = any_employee()});
  // A card is looked up to put its holder on a receipt, and issued to a customer.
  router.get("/api/loyalty-cards/by-number/{number}", card_by_number,
             {.rights = needs({"canAddCustomer", "canViewCustomers"})});
  router.post("/api/loyalty-cards", create_card,
              {.rights = needs({"canAddCustomer", "canEditCustomers"})});
}

}  // namespace verbix::backend
