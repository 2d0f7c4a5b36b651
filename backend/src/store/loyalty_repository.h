// Loyalty rules (the till evaluates them) and loyalty cards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct LoyaltyRule {
  std::int64_t id = 0;
  std::string name;
  std::string type;  // "bundle", "bonus_campaign", "customer_group", ...
  std::string description;
  bool active = true;
  int priority = 100;
  bool stackable = false;
  bool stop_processing = false;
  std::string discount_type = "percent";
  double discount_value = 0;
  int buy_qty = 1;
  int get_qty = 1;
  std::optional<std::string> customer_group_id;
  std::string customer_group_name;
  json branch_ids = json::array();    // texts
  json category_ids = json::array();  // texts
  json product_ids = json::array();   // texts
  json days_of_week = json::array();  // 1 = Monday … 7
  std::string starts_at;              // YYYY-MM-DD or empty
  std::string ends_at;
  std::string start_time;  // HH:MM or empty
  std::string end_time;
  std::string timezone = "Asia/Tashkent";
};

std::vector<LoyaltyRule> list_loyalty_rules(Db& db, std::int64_t organisation_id);
std::int64_t insert_loyalty_rule(Db& db, std::int64_t organisation_id, const LoyaltyRule& rule);

struct LoyaltyCard {
  std::int64_t id = 0;
  std::string card_number;
  std::string tier = "Стандарт";
  std::int64_t bonus_balance = 0;
  double discount_percent = 5;
  std::optional<std::int64_t> client_id;
  std::string client_name;
};

std::optional<LoyaltyCard> find_card_by_number(Db& db, std::int64_t organisation_id,
                                               const std::string& number);
std::optional<LoyaltyCard> find_card(Db& db, std::int64_t organisation_id, std::int64_t card_id);
// Creates the card and, when it names a customer, binds it to that customer.
std::int64_t insert_card(Db& db, std::int64_t organisation_id, const LoyaltyCard& card,
                         TimePoint now);

}  // namespace verbix::backend::store
