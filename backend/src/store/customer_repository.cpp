/*
 * Reads customers joined with their loyalty card and price list, adds new ones and books purchases
 * onto them. Single reads and listings both build the record through customer_of, so their queries
 * must give it the same column names. The phone search walks the full listing and therefore
 * follows its filter and order. apply_purchase touches up to three tables in separate statements
 * and opens no transaction itself, so the caller's transaction has to hold them together.
 */
#include "store/customer_repository.h"

namespace verbix::backend::store {

namespace {

Customer customer_of(Row& row) {
  Customer c;
  c.id = row.get<std::int64_t>("id");
  c.name = row.get<std::string>("name");
  c.phone = row.get<std::string>("phone");
  c.bonuses = row.get<std::int64_t>("bonuses");
  c.debt_balance = row.get<std::int64_t>("debt_balance");
  c.loyalty_card_id = row.get<std::optional<std::int64_t>>("loyalty_card_id");
  c.card_bonus_balance = row.get<std::int64_t>("card_bonus_balance");
  c.price_list_id = row.get<std::optional<std::int64_t>>("price_list_id");
  c.status = row.get<std::string>("status");
  c.purchases_count = row.get<std::int64_t>("purchases_count");
  c.total_spent = row.get<std::int64_t>("total_spent");
  c.last_purchase_at = row.get<std::optional<std::string>>("last_purchase_at");
  c.discount = row.get<double>("discount");
  c.email = row.get<std::string>("email");
  c.address = row.get<std::string>("address");
  // Parsing runs with exceptions off: broken text yields a discarded value, which is not an array.
  // Both that and valid JSON of another kind, such as an object, become an empty list, so readers
  // can rely on an array.
  c.addresses = json::parse(row.get<std::string>("addresses"), nullptr, false);
  if (!c.addresses.is_array()) c.addresses = json::array();
  c.notes = row.get<std::string>("notes");
  c.source = row.get<std::string>("source");
  return c;
}

}  // namespace

// The left join keeps customers without a card, whose card balance then reads 0. Status is not
// filtered, so a customer marked deleted is still found here, unlike in the listings.
std::optional<Customer> find_customer(Db& db, std::int64_t organisation_id,
                                      std::int64_t customer_id) {
  return db
      .query(
          "SELECT c.id, c.name, c.phone, c.bonuses, c.debt_balance, c.loyalty_card_id,"
          " COALESCE(k.bonus_balance, 0) AS card_bonus_balance, c.price_list_id, c.status,"
          " c.purchases_count, c.total_spent, c.last_purchase_at, c.discount, c.email, c.address,"
          " c.addresses, c.notes, c.source FROM customers c"
          " LEFT JOIN loyalty_cards k ON k.id = c.loyalty_card_id"
          " WHERE c.id = ?1 AND c.organisation_id = ?2")
      .bind_all(customer_id, organisation_id)
      .first([](Row row) { return customer_of(row); });
}

namespace {

// One customer (`only`) or all of them.
std::vector<CustomerListing> listings(Db& db, std::int64_t organisation_id,
                                      std::optional<std::int64_t> only) {
  // A null ?2 makes the last condition true for every row, while an id of 7 leaves customer 7
  // alone. Sorting by id after name keeps customers who share a name in a stable order.
  auto query = db.query(
      "SELECT c.id, c.name, c.phone, c.bonuses, c.debt_balance, c.loyalty_card_id,"
      " COALESCE(k.bonus_balance, 0) AS card_bonus_balance, c.price_list_id, c.status,"
      " c.purchases_count, c.total_spent, c.last_purchase_at, c.discount, c.email, c.address,"
      " c.addresses, c.notes, c.source, c.created_at,"
      " COALESCE(k.card_number, '') AS card_number, COALESCE(k.tier, '') AS card_tier,"
      " COALESCE(k.discount_percent, 0) AS card_discount_percent,"
      " COALESCE(l.name, '') AS price_list_name,"
      " COALESCE(l.discount_percent, 0) AS price_list_discount_percent"
      " FROM customers c LEFT JOIN loyalty_cards k ON k.id = c.loyalty_card_id"
      " LEFT JOIN price_lists l ON l.id = c.price_list_id"
      " WHERE c.organisation_id = ?1 AND c.status <> 'deleted' AND (CAST(?2 AS BIGINT) IS NULL OR "
      "c.id = ?2)"
      " ORDER BY c.name, c.id");
  query.bind_all(organisation_id, only);
  std::vector<CustomerListing> out;
  while (query.next()) {
    // Needs a name of its own because customer_of takes a non-const reference, which cannot bind
    // to a temporary.
    Row row = query.row();
    CustomerListing listing;
    listing.customer = customer_of(row);
    listing.card_number = row.get<std::string>("card_number");
    listing.card_tier = row.get<std::string>("card_tier");
    listing.card_discount_percent = row.get<double>("card_discount_percent");
    listing.price_list_name = row.get<std::string>("price_list_name");
    listing.price_list_discount_percent = row.get<double>("price_list_discount_percent");
    listing.created_at = row.get<std::string>("created_at");
    out.push_back(std::move(listing));
  }
  return out;
}

}  // namespace

std::vector<CustomerListing> list_customers(Db& db, std::int64_t organisation_id) {
  return listings(db, organisation_id, std::nullopt);
}

// Shares the listing's filter, so a deleted customer or one of another organisation gives nullopt.
std::optional<CustomerListing> find_customer_listing(Db& db, std::int64_t organisation_id,
                                                     std::int64_t customer_id) {
  auto found = listings(db, organisation_id, customer_id);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::int64_t insert_customer(Db& db, std::int64_t organisation_id, const Customer& customer,
                             TimePoint now) {
  // The purchase count, total spent and last purchase time in `customer` are not written, and
  // neither is the card balance, which lives in loyalty_cards. Addresses go in as JSON text, the
  // form customer_of parses.
  db.query(
        "INSERT INTO customers (organisation_id, name, phone, bonuses, debt_balance,"
        " loyalty_card_id, price_list_id, status, discount, email, address, addresses, notes,"
        " source, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14,"
        " ?15)")
      .bind_all(organisation_id, customer.name, customer.phone, customer.bonuses,
                customer.debt_balance, customer.loyalty_card_id, customer.price_list_id,
                customer.status, customer.discount, customer.email, customer.address,
                customer.addresses.dump(), customer.notes, customer.source, iso8601(now))
      .run();
  return db.last_insert_id();
}

// Only separators and other signs go; no country code is added. "90 123-45-67" gives "901234567",
// which does not equal "998901234567".
std::string phone_digits(std::string_view phone) {
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

std::optional<Customer> find_customer_by_phone_digits(Db& db, std::int64_t organisation_id,
                                                      const std::string& digits) {
  // Without this, an empty search would match the first customer whose phone holds no digits.
  if (digits.empty()) return std::nullopt;
  // Stored phones keep their typed form, so each is reduced to digits here before comparing. If
  // several customers share a number, the first by name, then id, is returned. The cost grows with
  // the number of customers.
  for (auto& listing : list_customers(db, organisation_id)) {
    if (phone_digits(listing.customer.phone) == digits) return std::move(listing.customer);
  }
  return std::nullopt;
}

// `customer` must be the record as read before this purchase, because the debt entry's balance is
// worked out from it.
void apply_purchase(Db& db, const Customer& customer, const PurchaseEffect& effect, TimePoint now) {
  std::string stamp = iso8601(now);
  // Deltas are added to the columns' own values, so figures in `customer` never overwrite the
  // stored ones. A delta may be negative: 500 bonuses with a delta of -200 become 300.
  db.query(
        "UPDATE customers SET bonuses = bonuses + ?2, debt_balance = debt_balance + ?3,"
        " purchases_count = purchases_count + 1, total_spent = total_spent + ?4,"
        " last_purchase_at = ?5 WHERE id = ?1")
      .bind_all(customer.id, effect.bonuses_delta, effect.debt_charge, effect.spent, stamp)
      .run();
  if (customer.loyalty_card_id && effect.card_bonus_delta != 0) {
    db.query("UPDATE loyalty_cards SET bonus_balance = bonus_balance + ?2 WHERE id = ?1")
        .bind_all(*customer.loyalty_card_id, effect.card_bonus_delta)
        .run();
  }
  // The entry stores the balance after the charge: a debt of 1000 and a charge of 250 give 1250,
  // the same sum the update above reaches when `customer` is current.
  if (effect.debt_charge > 0) {
    db.query(
          "INSERT INTO customer_debt_entries (customer_id, sale_id, type, amount, balance_after,"
          " created_by_user_id, created_at) VALUES (?1, ?2, 'charge', ?3, ?4, ?5, ?6)")
        .bind_all(customer.id, effect.sale_id, effect.debt_charge,
                  customer.debt_balance + effect.debt_charge, effect.user_id, stamp)
        .run();
  }
}

}  // namespace verbix::backend::store
