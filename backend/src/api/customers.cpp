// The organisation's customers as the tills read them: the sales screen's
// picker, the order editor's suggestions and the receipt's customer block.
#include "api/routes.h"
#include "store/customer_repository.h"

namespace verbix::backend {
namespace {

// Both branches are wrapped in json so the conditional has one type; an absent id is sent as null,
// not left out.
json id_or_null(const std::optional<std::int64_t>& id) {
  return id ? json(*id) : json(nullptr);
}

// Joins two sources: the customer's own row and what the listing adds to it, such as the price
// list's and card's names and percentages.
json customer_json(const store::CustomerListing& listing) {
  const store::Customer& c = listing.customer;
  return {{"id", c.id},
          {"name", c.name},
          {"phone", c.phone},
          {"bonuses", c.bonuses},
          {"discount", listing.discount},
          {"debtBalance", c.debt_balance},
          {"priceListId", id_or_null(c.price_list_id)},
          {"priceListName", listing.price_list_name},
          {"priceListDiscountPercent", listing.price_list_discount_percent},
          {"loyaltyCardId", id_or_null(c.loyalty_card_id)},
          {"loyaltyCardNumber", listing.card_number},
          {"loyaltyTier", listing.card_tier},
          {"loyaltyBonusBalance", c.card_bonus_balance},
          {"loyaltyDiscountPercent", listing.card_discount_percent},
          {"status", c.status},
          {"purchasesCount", c.purchases_count},
          {"totalSpent", c.total_spent},
          {"lastPurchaseAt", c.last_purchase_at ? json(*c.last_purchase_at) : json(nullptr)},
          {"createdAt", listing.created_at}};
}

// The organisation comes from the session and nothing is read from the request, so a till gets the
// customers of its own organisation. Starting from json::array() makes an empty list go out as []
// where a default json would be null.
Outcome list_clients(Call& call) {
  json clients = json::array();
  for (const auto& listing : store::list_customers(call.db(), call.till().organisation_id)) {
    clients.push_back(customer_json(listing));
  }
  return Reply(json{{"clients", std::move(clients)}});
}

}  // namespace

void add_customer_routes(Router& router) {
  // No rights are named here, so the router's default for get() decides who may read the list.
  router.get("/api/clients", list_clients);
}

}  // namespace verbix::backend
