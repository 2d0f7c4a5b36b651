// Customers as selling needs them: their bonus and debt balances, their
// loyalty card, and the purchase figures a sale moves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct Customer {
  std::int64_t id = 0;
  std::string name;
  std::string phone;
  std::int64_t bonuses = 0;       // sum
  std::int64_t debt_balance = 0;  // sum
  std::optional<std::int64_t> loyalty_card_id;
  std::int64_t card_bonus_balance = 0;  // the card's balance, 0 without a card
  std::optional<std::int64_t> price_list_id;
  std::string status = "active";
  std::int64_t purchases_count = 0;
  std::int64_t total_spent = 0;
  std::optional<std::string> last_purchase_at;
  double discount = 0;  // personal, percent
  std::string email;
  std::string address;
  json addresses = json::array();  // texts
  std::string notes;
  std::string source;
};

std::optional<Customer> find_customer(Db& db, std::int64_t organisation_id,
                                      std::int64_t customer_id);
// A customer as the tills list it: the record with its card and price list joined.
struct CustomerListing {
  Customer customer;
  std::string card_number;
  std::string card_tier;
  double card_discount_percent = 0;
  std::string price_list_name;
  double price_list_discount_percent = 0;
  std::string created_at;
};
// The organisation's customers that are not archived, by name.
std::vector<CustomerListing> list_customers(Db& db, std::int64_t organisation_id);
std::optional<CustomerListing> find_customer_listing(Db& db, std::int64_t organisation_id,
                                                     std::int64_t customer_id);

std::int64_t insert_customer(Db& db, std::int64_t organisation_id, const Customer& customer,
                             TimePoint now);
// The digits of a phone number as typed ("+998 90 123-45-67" gives "998901234567").
std::string phone_digits(std::string_view phone);
// A live customer of the organisation whose phone has these digits (none for no digits).
std::optional<Customer> find_customer_by_phone_digits(Db& db, std::int64_t organisation_id,
                                                      const std::string& digits);

// A purchase as it lands on the customer: bonus taken from the card and from
// the customer's own bonuses, bonus accrued to either, debt raised.
struct PurchaseEffect {
  std::int64_t sale_id = 0;
  std::int64_t spent = 0;
  std::int64_t card_bonus_delta = 0;
  std::int64_t bonuses_delta = 0;
  std::int64_t debt_charge = 0;  // a "charge" entry of the debt history when above 0
  std::optional<std::int64_t> user_id;
};
void apply_purchase(Db& db, const Customer& customer, const PurchaseEffect& effect, TimePoint now);

}  // namespace verbix::backend::store
