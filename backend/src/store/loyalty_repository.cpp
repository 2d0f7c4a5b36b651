#include "store/loyalty_repository.h"

namespace verbix::backend::store {

std::vector<LoyaltyRule> list_loyalty_rules(Db& db, std::int64_t organisation_id) {
  auto rows = db.query(
                    "SELECT id, name, type, description, active, priority, stackable,"
                    " stop_processing, discount_type, discount_value, buy_qty, get_qty,"
                    " customer_group_id, customer_group_name, branch_ids, category_ids,"
                    " product_ids, days_of_week, starts_at, ends_at, start_time, end_time, timezone"
                    " FROM loyalty_rules WHERE organisation_id = ?1 ORDER BY priority, id")
                  .bind_all(organisation_id);
  std::vector<LoyaltyRule> out;
  while (rows.next()) {
    Row row = rows.row();
    LoyaltyRule r;
    r.id = row.get<std::int64_t>("id");
    r.name = row.get<std::string>("name");
    r.type = row.get<std::string>("type");
    r.description = row.get<std::string>("description");
    r.active = row.get<bool>("active");
    r.priority = row.get<int>("priority");
    r.stackable = row.get<bool>("stackable");
    r.stop_processing = row.get<bool>("stop_processing");
    r.discount_type = row.get<std::string>("discount_type");
    r.discount_value = row.get<double>("discount_value");
    r.buy_qty = row.get<int>("buy_qty");
    r.get_qty = row.get<int>("get_qty");
    r.customer_group_id = row.get<std::optional<std::string>>("customer_group_id");
    r.customer_group_name = row.get<std::string>("customer_group_name");
    r.branch_ids = row.get<json>("branch_ids");
    r.category_ids = row.get<json>("category_ids");
    r.product_ids = row.get<json>("product_ids");
    r.days_of_week = row.get<json>("days_of_week");
    r.starts_at = row.get<std::string>("starts_at");
    r.ends_at = row.get<std::string>("ends_at");
    r.start_time = row.get<std::string>("start_time");
    r.end_time = row.get<std::string>("end_time");
    r.timezone = row.get<std::string>("timezone");
    out.push_back(std::move(r));
  }
  return out;
}

std::int64_t insert_loyalty_rule(Db& db, std::int64_t organisation_id, const LoyaltyRule& r) {
  db.query(
        "INSERT INTO loyalty_rules (organisation_id, name, type, description, active, priority,"
        " stackable, stop_processing, discount_type, discount_value, buy_qty, get_qty,"
        " customer_group_id, customer_group_name, branch_ids, category_ids, product_ids,"
        " days_of_week, starts_at, ends_at, start_time, end_time, timezone) VALUES (?1, ?2, ?3,"
        " ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22,"
        " ?23)")
      .bind_all(organisation_id, r.name, r.type, r.description, r.active, r.priority, r.stackable,
                r.stop_processing, r.discount_type, r.discount_value, r.buy_qty, r.get_qty,
                r.customer_group_id, r.customer_group_name, r.branch_ids, r.category_ids,
                r.product_ids, r.days_of_week, r.starts_at, r.ends_at, r.start_time, r.end_time,
                r.timezone)
      .run();
  return db.last_insert_id();
}

namespace {

#define CARD_COLUMNS                                                               \
  "k.id, k.card_number, k.tier, k.bonus_balance, k.discount_percent, k.client_id," \
  " COALESCE(c.name, '') AS client_name FROM loyalty_cards k"                      \
  " LEFT JOIN customers c ON c.id = k.client_id"

LoyaltyCard read_card(const Row& row) {
  LoyaltyCard k;
  k.id = row.get<std::int64_t>("id");
  k.card_number = row.get<std::string>("card_number");
  k.tier = row.get<std::string>("tier");
  k.bonus_balance = row.get<std::int64_t>("bonus_balance");
  k.discount_percent = row.get<double>("discount_percent");
  k.client_id = row.get<std::optional<std::int64_t>>("client_id");
  k.client_name = row.get<std::string>("client_name");
  return k;
}

}  // namespace

std::optional<LoyaltyCard> find_card_by_number(Db& db, std::int64_t organisation_id,
                                               const std::string& number) {
  return db.query("SELECT " CARD_COLUMNS " WHERE k.organisation_id = ?1 AND k.card_number = ?2")
      .bind_all(organisation_id, number)
      .first(read_card);
}

std::optional<LoyaltyCard> find_card(Db& db, std::int64_t organisation_id, std::int64_t card_id) {
  return db.query("SELECT " CARD_COLUMNS " WHERE k.organisation_id = ?1 AND k.id = ?2")
      .bind_all(organisation_id, card_id)
      .first(read_card);
}

std::int64_t insert_card(Db& db, std::int64_t organisation_id, const LoyaltyCard& card,
                         TimePoint now) {
  db.query(
        "INSERT INTO loyalty_cards (organisation_id, card_number, tier, bonus_balance,"
        " discount_percent, client_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .bind_all(organisation_id, card.card_number, card.tier, card.bonus_balance,
                card.discount_percent, card.client_id, iso8601(now))
      .run();
  auto id = db.last_insert_id();
  if (card.client_id) {
    db.query("UPDATE customers SET loyalty_card_id = ?2 WHERE id = ?1 AND organisation_id = ?3")
        .bind_all(*card.client_id, id, organisation_id)
        .run();
  }
  return id;
}

}  // namespace verbix::backend::store
