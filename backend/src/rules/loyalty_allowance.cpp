/*
 * Recomputes what the shop's loyalty rules allow a sale, from the sale body and the store.
 * read_inputs gathers lines, rules and the customer's percentage; the pure loyalty_allowance then
 * filters and sorts the rules and works out the receipt discount and the gift part of each line.
 * bonus_accrual takes the same inputs but walks the bonus campaigns, which the discount side
 * leaves out. Both decide through covers which lines count for a rule, and results per line are
 * matched to the sale's items by index.
 */
#include "rules/loyalty_allowance.h"

#include <algorithm>
#include <cmath>

#include "core/money.h"
#include "platform/fields.h"
#include "store/catalog_repository.h"
#include "store/customer_repository.h"

namespace verbix::backend {
namespace {

// Halves up as the till rounds: a value within a relative 1e-9 of a half is
// that half, so 35 × 0.1 % gives what the till's receipt showed.
std::int64_t rounded(double amount) {
  // The fraction above the floor decides, so negatives also round halves up: -2.5 has floor -3 and
  // fraction 0.5, giving -2. The tolerance is at least 1e-9, which lifts 2.4999999999 to 3.
  const double floor = std::floor(amount);
  const double tolerance = 1e-9 * std::max(1.0, std::fabs(amount));
  return static_cast<std::int64_t>(amount - floor + tolerance >= 0.5 ? floor + 1 : floor);
}

// A missing field, a value to_minor cannot read and an object that is not one all count as 0, so
// bad input adds nothing.
std::int64_t minor(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return 0;
  return to_minor(object[key], 0).value_or(0);
}

// Takes a JSON number or a string holding one. std::stod reads the leading number and throws if
// there is none, which counts as 0 here.
double number(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return 0;
  const json& value = object[key];
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    try {
      return std::stod(value.get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

// Ids in a rule's list may be strings or numbers: the number 12 dumps as "12" and so matches the
// text "12" as well.
bool lists(const json& texts, const std::string& text) {
  return std::any_of(texts.begin(), texts.end(), [&](const json& entry) {
    return entry.is_string() ? entry.get<std::string>() == text : entry.dump() == text;
  });
}

// An empty list sets no limit, so a rule without products and categories covers every line. When
// both lists are filled the line must satisfy both, and a line without a product id fails any
// product list.
bool covers(const ScopedRule& entry, const LoyaltyLine& line) {
  const store::LoyaltyRule& rule = entry.rule;
  if (!rule.product_ids.empty() &&
      (!line.product_id || !lists(rule.product_ids, std::to_string(*line.product_id)))) {
    return false;
  }
  if (!rule.category_ids.empty()) {
    for (const std::string& id : line.category_ids) {
      if (lists(rule.category_ids, id)) return true;
    }
    // With no id match, the category name from the till is tried against the names resolved for
    // the rule, then against the raw list entries. This is how a line whose product has no known
    // category can still be covered.
    return !line.category.empty() && (entry.category_names.contains(line.category) ||
                                      lists(rule.category_ids, line.category));
  }
  return true;
}

// Customers carry no groups here, so group rules apply to nobody.
bool applies(const store::LoyaltyRule& rule, std::optional<std::int64_t> branch_id) {
  if (!rule.active || rule.customer_group_id || rule.type == "customer_group") return false;
  // A rule tied to branches does not apply to a session without a branch.
  if (!rule.branch_ids.empty() &&
      (!branch_id || !lists(rule.branch_ids, std::to_string(*branch_id)))) {
    return false;
  }
  return true;
}

// These rules work through gift units on single lines. from_rules gets 0 for them from
// rule_discount, and earned_gifts takes only them, so no rule is counted on both sides.
bool gives_gifts(const store::LoyaltyRule& rule) {
  return rule.type == "bundle" || rule.discount_type == "free_cheapest";
}

// With 50000 covered, an "amount" of 7000 gives 7000, a "fixed_price" of 40000 gives 10000, and
// any other type at 15 gives 15 %, or 7500. The fixed price is for the covered lines together, not
// for each unit.
std::int64_t rule_discount(const store::LoyaltyRule& rule, std::int64_t covered) {
  if (gives_gifts(rule) || covered <= 0) return 0;
  const double value = std::max(0.0, rule.discount_value);
  if (rule.discount_type == "amount") return std::min(covered, rounded(value));
  if (rule.discount_type == "fixed_price")
    return std::max<std::int64_t>(0, covered - rounded(value));
  return rounded(static_cast<double>(covered) * value / 100);
}

// Stackable results add up, the others compete for the best; a rule that
// stops processing ends the walk once it gave something.
std::int64_t from_rules(const std::vector<const ScopedRule*>& rules,
                        const std::vector<LoyaltyLine>& lines) {
  std::int64_t stacked = 0;
  std::int64_t best = 0;
  for (const ScopedRule* entry : rules) {
    // Bonus campaigns give points, not money, and are counted in bonus_accrual.
    if (entry->rule.type == "bonus_campaign") continue;
    std::int64_t covered = 0;
    for (const LoyaltyLine& line : lines) {
      if (covers(*entry, line)) covered += line.net;
    }
    const std::int64_t value = rule_discount(entry->rule, covered);
    if (value <= 0) continue;
    if (entry->rule.stackable) {
      stacked += value;
    } else {
      best = std::max(best, value);
    }
    if (entry->rule.stop_processing) break;
  }
  // Stackable 1000 and 2000 beside competing 1500 and 4000 give 3000 + 4000 = 7000.
  return stacked + best;
}

// The gift units the campaigns have earned on each line: the units the till
// marked, taken back from the last covered lines where the paid units do not
// earn them ("buy N, get M": every N + M covered units earn M).
std::vector<double> earned_gifts(const std::vector<const ScopedRule*>& rules,
                                 const std::vector<LoyaltyLine>& lines) {
  std::vector<const ScopedRule*> campaigns;
  for (const ScopedRule* entry : rules) {
    if (gives_gifts(entry->rule)) campaigns.push_back(entry);
  }
  auto giftable = [](const LoyaltyLine& line) { return line.type == "product"; };
  std::vector<double> gifts(lines.size(), 0);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const LoyaltyLine& line = lines[index];
    const bool covered = std::any_of(campaigns.begin(), campaigns.end(),
                                     [&](const ScopedRule* entry) { return covers(*entry, line); });
    // The till's marked units are the ceiling: the campaigns below only take units away. Parts of
    // a unit are dropped, and lines other than products or outside every campaign start at 0.
    if (giftable(line) && covered) gifts[index] = std::max(0.0, std::trunc(line.gift_qty));
  }
  for (const ScopedRule* entry : campaigns) {
    std::vector<std::size_t> covered;
    double paid = 0;
    double given = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
      // Services neither earn nor receive gifts. Bouquets do count towards the units that earn
      // them, though they cannot be gifts themselves.
      if (lines[index].type == "service" || !covers(*entry, lines[index])) continue;
      covered.push_back(index);
      paid += std::trunc(lines[index].qty);
      // Reads the gifts left by earlier campaigns, so a line under two campaigns must pass both in
      // turn.
      given += gifts[index];
    }
    // For buy 2, get 1 the group is 3: seven covered units hold two full groups and earn 2, so if
    // the till marked 3, one is taken back. The lower bound of 1 keeps the division valid when
    // both quantities are 0.
    const double group = std::max(1, entry->rule.buy_qty + entry->rule.get_qty);
    const double earned = std::floor(paid / group) * std::max(1, entry->rule.get_qty);
    double excess = given - earned;
    for (auto at = covered.rbegin(); at != covered.rend() && excess > 0; ++at) {
      if (!giftable(lines[*at])) continue;
      // Takes no more than the line has, so gifts stay at 0 or above and the rest of the excess
      // moves on to the line before.
      const double back = std::min(gifts[*at], excess);
      gifts[*at] -= back;
      excess -= back;
    }
    if (entry->rule.stop_processing) break;
  }
  return gifts;
}

bool time_limited(const store::LoyaltyRule& rule) {
  return !rule.starts_at.empty() || !rule.ends_at.empty() || !rule.start_time.empty() ||
         !rule.end_time.empty() || !rule.days_of_week.empty();
}

}  // namespace

LoyaltyAllowance loyalty_allowance(const LoyaltyInputs& inputs) {
  std::vector<const ScopedRule*> rules;
  for (const ScopedRule& entry : inputs.rules) {
    // The pointers refer into inputs.rules, so inputs must outlive this walk and its vector must
    // not change meanwhile.
    if (applies(entry.rule, inputs.branch_id)) rules.push_back(&entry);
  }
  // Lower priority numbers go first and equal ones keep their given order. The order decides which
  // rules a stop_processing rule cuts off and which campaign takes gifts back first.
  std::stable_sort(rules.begin(), rules.end(), [](const ScopedRule* a, const ScopedRule* b) {
    return a->rule.priority < b->rule.priority;
  });

  std::int64_t from_customer = 0;
  if (inputs.customer_percent) {
    std::int64_t nets = 0;
    for (const LoyaltyLine& line : inputs.lines) nets += line.net;
    from_customer =
        rounded(static_cast<double>(nets) * std::max(0.0, *inputs.customer_percent) / 100);
  }
  LoyaltyAllowance allowance;
  // The customer's percentage and the rules do not add up; the larger of the two counts.
  allowance.receipt_discount = std::max(from_customer, from_rules(rules, inputs.lines));

  // A gift unit is worth its price; the till's gift part counts up to that.
  const std::vector<double> gifts = earned_gifts(rules, inputs.lines);
  allowance.line_discount.assign(inputs.lines.size(), 0);
  for (std::size_t index = 0; index < inputs.lines.size(); ++index) {
    const LoyaltyLine& line = inputs.lines[index];
    if (gifts[index] <= 0) continue;
    // The second bound holds the gift to the whole line: 5 gift units at price 100 on a line of 2
    // are worth 200, not 500.
    const std::int64_t worth = std::min(rounded(static_cast<double>(line.price) * gifts[index]),
                                        rounded(static_cast<double>(line.price) * line.qty));
    allowance.line_discount[index] = std::min(line.gift_discount, worth);
  }
  return allowance;
}

// Every item yields a line, even one that is not an object, because line_discount is read by the
// item's position. Such an item gets zero amounts and an empty type, so it can hold no gifts.
std::vector<LoyaltyLine> loyalty_lines(const json& sale) {
  std::vector<LoyaltyLine> lines;
  if (!sale.contains("items") || !sale["items"].is_array()) return lines;
  for (const json& item : sale["items"]) {
    LoyaltyLine line;
    line.price = minor(item, "price");
    line.qty = number(item, "qty");
    // The net from the line's own price, quantity and discount: a total the
    // till states would let it widen what loyalty allows.
    line.net = std::max<std::int64_t>(
        0, rounded(static_cast<double>(line.price) * line.qty) - minor(item, "discount"));
    line.gift_qty = std::floor(number(item, "promotionGiftQty"));
    line.gift_discount = minor(item, "promotionGiftDiscount");
    if (item.is_object()) {
      line.type = item.value("type", std::string("product"));
      if (item.contains("category") && item["category"].is_string()) {
        line.category = item["category"].get<std::string>();
      }
      if (item.contains("productId")) line.product_id = id_value(item["productId"]);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

namespace {

LoyaltyInputs read_inputs(store::Db& db, const Session& session, const json& sale) {
  const std::int64_t organisation = session.organisation_id;
  LoyaltyInputs inputs{.lines = loyalty_lines(sale), .branch_id = session.branch_id};
  for (LoyaltyLine& line : inputs.lines) {
    if (!line.product_id) continue;
    if (auto product = store::find_product(db, organisation, *line.product_id)) {
      if (product->category_id) {
        // Only the category and its direct parent are added, so a rule on a category reaches
        // products one level below it but no deeper.
        line.category_ids.insert(std::to_string(*product->category_id));
        if (auto category = store::find_category(db, organisation, *product->category_id)) {
          if (category->parent_id) line.category_ids.insert(std::to_string(*category->parent_id));
        }
      }
    }
  }
  for (store::LoyaltyRule& rule : store::list_loyalty_rules(db, organisation)) {
    ScopedRule entry{.rule = std::move(rule)};
    // Resolves the listed ids to names for the fallback in covers; ids that do not parse or are
    // not found are passed over.
    for (const json& id : entry.rule.category_ids) {
      if (auto parsed = id_value(id)) {
        if (auto category = store::find_category(db, organisation, *parsed)) {
          entry.category_names.insert(category->name);
        }
      }
    }
    inputs.rules.push_back(std::move(entry));
  }
  // An unreadable id or an unknown customer leaves the percentage empty, which gives no customer
  // discount.
  if (auto id = sale.contains("customerId") ? id_value(sale["customerId"]) : std::nullopt) {
    if (auto listing = store::find_customer_listing(db, organisation, *id)) {
      inputs.customer_percent = listing->customer.discount + listing->card_discount_percent;
    }
  }
  return inputs;
}

}  // namespace

LoyaltyAllowance loyalty_allowance(store::Db& db, const Session& session, const json& sale) {
  return loyalty_allowance(read_inputs(db, session, sale));
}

// Walks the campaigns as from_rules does, but keeps a second total, since a time limit may have
// kept a campaign from running at the sale. Without a usable customer id the result is 0 points
// and exact.
BonusAccrual bonus_accrual(store::Db& db, const Session& session, const json& sale) {
  BonusAccrual accrual;
  if (!sale.contains("customerId") || !id_value(sale["customerId"])) return accrual;
  const LoyaltyInputs inputs = read_inputs(db, session, sale);
  std::vector<const ScopedRule*> rules;
  for (const ScopedRule& entry : inputs.rules) {
    if (entry.rule.type == "bonus_campaign" && applies(entry.rule, inputs.branch_id)) {
      rules.push_back(&entry);
    }
  }
  std::stable_sort(rules.begin(), rules.end(), [](const ScopedRule* a, const ScopedRule* b) {
    return a->rule.priority < b->rule.priority;
  });
  std::int64_t stacked = 0;
  std::int64_t best = 0;
  std::int64_t every = 0;
  bool stopped = false;
  for (const ScopedRule* entry : rules) {
    std::int64_t covered = 0;
    for (const LoyaltyLine& line : inputs.lines) {
      if (covers(*entry, line)) covered += line.net;
    }
    if (covered <= 0) continue;
    const double value = std::max(0.0, entry->rule.discount_value);
    const std::int64_t points = entry->rule.discount_type == "amount"
                                    ? rounded(value)
                                    : rounded(static_cast<double>(covered) * value / 100);
    if (points <= 0) continue;
    // Set before the stop check, so a time-limited campaign makes the result inexact even when an
    // earlier one has stopped the walk. Campaigns that cover nothing or give no points do not.
    if (time_limited(entry->rule)) accrual.exact = false;
    every += points;
    // The walk goes on after a stop to fill `every`, because a time-limited campaign that stopped
    // it may not have been running.
    if (stopped) continue;
    if (entry->rule.stackable) {
      stacked += points;
    } else {
      best = std::max(best, points);
    }
    if (entry->rule.stop_processing) stopped = true;
  }
  // A time-limited campaign of 100 points that stops the walk, followed by one of 300, gives 400:
  // if the first was not running, the second would count.
  accrual.most = accrual.exact ? stacked + best : every;
  return accrual;
}

}  // namespace verbix::backend
