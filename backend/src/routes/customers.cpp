// The organisation's customers as the tills read them: the sales screen's
// picker, the order editor's suggestions and the receipt's customer block.
#include "common/text.h"
#include "common/try.h"
#include "routes/routes.h"
#include "store/customer_repository.h"
#include "store/pricing_repository.h"

namespace verbix::backend {
namespace {

// A personal discount needs no administrator at the till, so it is kept within
// what a shop gives a regular customer.
constexpr double kMaxCustomerDiscount = 50;

json customer_json(const store::CustomerListing& listing) {
  const store::Customer& c = listing.customer;
  return {{"id", c.id},
          {"name", c.name},
          {"phone", c.phone},
          {"bonuses", c.bonuses},
          {"discount", c.discount},
          {"email", c.email},
          {"address", c.address},
          {"addresses", c.addresses},
          {"notes", c.notes},
          {"source", c.source},
          {"debtBalance", c.debt_balance},
          {"priceListId", or_null(c.price_list_id)},
          {"priceListName", listing.price_list_name},
          {"priceListDiscountPercent", listing.price_list_discount_percent},
          {"loyaltyCardId", or_null(c.loyalty_card_id)},
          {"loyaltyCardNumber", listing.card_number},
          {"loyaltyTier", listing.card_tier},
          {"loyaltyBonusBalance", c.card_bonus_balance},
          {"loyaltyDiscountPercent", listing.card_discount_percent},
          {"status", c.status},
          {"purchasesCount", c.purchases_count},
          {"totalSpent", c.total_spent},
          {"lastPurchaseAt", or_null(c.last_purchase_at)},
          {"createdAt", listing.created_at}};
}

Outcome list_clients(Call& call) {
  json clients = json::array();
  for (const auto& listing : store::list_customers(call.db(), call.till().organisation_id)) {
    clients.push_back(customer_json(listing));
  }
  return Reply(json{{"clients", std::move(clients)}});
}

// Quick creation from a till (the sales screen, the order editor): a customer with contacts.
// Group, loyalty rule, dates and favourite flowers are not kept by this store yet.
Outcome create_client(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  const Fields& body = call.body;
  store::Customer customer;
  VERBIX_TRY(auto name, body.value_or<std::string>("name", ""));
  VERBIX_TRY(auto phone, body.value_or<std::string>("phone", ""));
  customer.name = std::string(trim(name));
  customer.phone = std::string(trim(phone));
  if (customer.name.empty()) customer.name = customer.phone;
  if (customer.name.empty()) {
    return std::unexpected(
        ApiError::bad_request("Укажите имя или телефон клиента", "VALIDATION_ERROR")
            .with("field", "name"));
  }
  // Balances move only through the ledger of sales and repayments: a new
  // customer starts with none, and a till that states one is refused rather
  // than quietly corrected, so the cashier sees that it was not kept.
  for (const char* balance : {"bonuses", "debtBalance", "loyaltyBonusBalance"}) {
    VERBIX_TRY(auto opening, body.value_or<double>(balance, 0));
    if (opening != 0) {
      return std::unexpected(
          body.invalid(balance, "нулём: бонусы и долг появляются только от продаж и оплат"));
    }
  }
  VERBIX_TRY(customer.discount, body.value_or<double>("discount", 0));
  if (!(customer.discount >= 0 && customer.discount <= kMaxCustomerDiscount)) {
    return std::unexpected(body.invalid(
        "discount", "процентом от 0 до " + std::to_string(static_cast<int>(kMaxCustomerDiscount))));
  }
  VERBIX_TRY(auto email, body.value_or<std::string>("email", ""));
  VERBIX_TRY(auto address, body.value_or<std::string>("address", ""));
  VERBIX_TRY(auto notes, body.value_or<std::string>("notes", ""));
  VERBIX_TRY(auto source, body.value_or<std::string>("source", ""));
  VERBIX_TRY(auto addresses, body.value_or<std::vector<std::string>>("addresses", {}));
  customer.email = std::string(trim(email));
  customer.address = std::string(trim(address));
  customer.notes = std::string(trim(notes));
  customer.source = std::string(trim(source));
  for (const auto& entry : addresses) {
    if (!trim(entry).empty()) customer.addresses.push_back(std::string(trim(entry)));
  }
  VERBIX_TRY(customer.price_list_id, body.optional_id("priceListId"));
  if (customer.price_list_id &&
      !store::find_price_list(call.db(), organisation, *customer.price_list_id)) {
    return std::unexpected(ApiError::not_found("Прайс-лист не найден", "PRICE_LIST_NOT_FOUND"));
  }
  // Tills attach the customer who already has the number; a second card would split the history.
  if (auto holder = store::find_customer_by_phone_digits(call.db(), organisation,
                                                         store::phone_digits(customer.phone))) {
    return std::unexpected(
        ApiError::conflict("CUSTOMER_PHONE_EXISTS", "Клиент с таким номером уже существует")
            .with("clientId", holder->id));
  }
  auto id = store::insert_customer(call.db(), organisation, customer, call.now);
  call.emit({.name = "customer:created",
             .module = "catalog",
             .entity_type = "customer",
             .entity_id = std::to_string(id),
             .payload = {{"customerId", id}}});
  return Reply(
      json{{"client", customer_json(*store::find_customer_listing(call.db(), organisation, id))}});
}

}  // namespace

void add_customer_routes(Router& router) {
  router.get("/api/clients", list_clients,
             {.rights = needs({"canViewCustomers", "canAddCustomer"})});
  router.post("/api/clients", create_client,
              {.rights = needs({"canAddCustomer", "canEditCustomers"}),
               .approval = {"pos.customers.edit", "pos.sales.customer"}});
}

}  // namespace verbix::backend
