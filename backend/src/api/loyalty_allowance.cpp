/*
 * Works out, from a sale as the till sent it, how much discount and how many bonus points the
 * shop's own loyalty rules justify. Both entry points turn the sale's items into lines and load
 * the applicable rules in priority order: bonus campaigns for the points, the other rules for the
 * discounts. Each rule is then valued on the summed net of the lines it covers. Nothing is written
 * to the database; the results are limits and figures for the caller to use.
 */
#include "api/loyalty_allowance.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "api/fields.h"
#include "core/money.h"
#include "store/catalog_repository.h"
#include "store/customer_repository.h"
#include "store/loyalty_repository.h"

namespace verbix::backend {
namespace {

// Halves up as the till rounds: a value within a relative 1e-9 of a half is
// that half, so 35 × 0.1 % gives what the till's receipt showed.
std::int64_t rounded(double amount) {
  // 3.4999999999 has a floor of 3 and a fraction that reaches 0.5 with the tolerance, so it gives
  // 4. Halves go upwards for negatives too: -2.5 gives -2.
  const double floor = std::floor(amount);
  const double tolerance = 1e-9 * std::max(1.0, std::fabs(amount));
  return static_cast<std::int64_t>(amount - floor + tolerance >= 0.5 ? floor + 1 : floor);
}

// A missing key, a non-object or an amount that cannot be read counts as 0, so a malformed item
// adds nothing instead of failing the sale.
std::int64_t minor(const json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) return 0;
  return to_minor(object[key], 0).value_or(0);
}

// Takes a JSON number or a numeric string. std::stod reads the leading number, so "2 pcs" gives 2,
// and it throws on text without one, which becomes 0 here.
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

// Entries may be stored as strings or as numbers: dump() turns 12 into "12", so both forms match
// the same id.
bool lists(const json& texts, const std::string& text) {
  return std::any_of(texts.begin(), texts.end(), [&](const json& entry) {
    return entry.is_string() ? entry.get<std::string>() == text : entry.dump() == text;
  });
}

// A sale line as the rules see it.
struct Line {
  std::int64_t net = 0;
  std::int64_t price = 0;
  double qty = 0;
  double gift_qty = 0;
  std::int64_t gift_discount = 0;
  bool service = false;
  std::optional<std::int64_t> product_id;
  std::string category;                // the name the till sent
  std::set<std::string> category_ids;  // the product's category and its parent
};

std::vector<Line> read_lines(store::Db& db, std::int64_t organisation_id, const json& sale) {
  std::vector<Line> lines;
  if (!sale.contains("items") || !sale["items"].is_array()) return lines;
  for (const json& item : sale["items"]) {
    Line line;
    line.price = minor(item, "price");
    line.qty = number(item, "qty");
    // The net from the line's own price, quantity and discount: a total the
    // till states would let it widen what loyalty allows.
    line.net = std::max<std::int64_t>(
        0, rounded(static_cast<double>(line.price) * line.qty) - minor(item, "discount"));
    // Only whole units can be gifts, so 2.7 counts as 2.
    line.gift_qty = std::floor(number(item, "promotionGiftQty"));
    line.gift_discount = minor(item, "promotionGiftDiscount");
    line.service = item.is_object() && item.value("type", std::string()) == "service";
    line.category = item.is_object() && item.contains("category") && item["category"].is_string()
                        ? item["category"].get<std::string>()
                        : std::string();
    if (item.is_object() && item.contains("productId"))
      line.product_id = id_value(item["productId"]);
    // The product is looked up within the organisation, and the category ids come from its row,
    // not from the till. Only one level of parents is added: a rule on a category reaches its
    // direct subcategories but nothing deeper.
    if (line.product_id) {
      if (auto product = store::find_product(db, organisation_id, *line.product_id)) {
        if (product->category_id) {
          line.category_ids.insert(std::to_string(*product->category_id));
          if (auto category = store::find_category(db, organisation_id, *product->category_id)) {
            if (category->parent_id) line.category_ids.insert(std::to_string(*category->parent_id));
          }
        }
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

struct Rule {
  // A loyalty rule with the names of its categories, so that covers can match a line by the
  // category name the till sent without another database query.
  store::LoyaltyRule rule;
  std::set<std::string> category_names;
};

// An empty product or category list sets no limit, and when both are filled the line must pass
// both. Category ids known from the product are tried first, then the name from the till, which
// also serves lines without a known product.
bool covers(const Rule& entry, const Line& line) {
  const store::LoyaltyRule& rule = entry.rule;
  if (!rule.product_ids.empty() &&
      (!line.product_id || !lists(rule.product_ids, std::to_string(*line.product_id)))) {
    return false;
  }
  if (!rule.category_ids.empty()) {
    for (const std::string& id : line.category_ids) {
      if (lists(rule.category_ids, id)) return true;
    }
    return !line.category.empty() && (entry.category_names.contains(line.category) ||
                                      lists(rule.category_ids, line.category));
  }
  return true;
}

// Customers carry no groups here, so group rules apply to nobody.
bool applies(const store::LoyaltyRule& rule, const Session& session) {
  // A rule with a branch list needs the session to have one of those branches; a session without a
  // branch gets only the rules that name none.
  if (!rule.active || rule.customer_group_id || rule.type == "customer_group") return false;
  if (!rule.branch_ids.empty() &&
      (!session.branch_id || !lists(rule.branch_ids, std::to_string(*session.branch_id)))) {
    return false;
  }
  return true;
}

// On a covered net of 1000, an "amount" of 1200 gives 1000, a "fixed_price" of 700 gives 300, and
// a value of 15 under another discount type is a percentage and gives 150. Bundles and
// free_cheapest give 0 here because loyalty_allowance counts them per line as gifts.
std::int64_t rule_discount(const store::LoyaltyRule& rule, std::int64_t covered) {
  if (rule.type == "bundle" || rule.discount_type == "free_cheapest" || covered <= 0) return 0;
  const double value = std::max(0.0, rule.discount_value);
  if (rule.discount_type == "amount") return std::min(covered, rounded(value));
  if (rule.discount_type == "fixed_price")
    return std::max<std::int64_t>(0, covered - rounded(value));
  return rounded(static_cast<double>(covered) * value / 100);
}

// The rules of one kind that apply to this till, by ascending priority.
std::vector<Rule> rules_of(store::Db& db, const Session& session, bool bonus) {
  const std::int64_t organisation = session.organisation_id;
  std::vector<Rule> rules;
  for (store::LoyaltyRule& rule : store::list_loyalty_rules(db, organisation)) {
    if ((rule.type == "bonus_campaign") != bonus || !applies(rule, session)) continue;
    Rule entry{.rule = std::move(rule)};
    for (const json& id : entry.rule.category_ids) {
      if (auto parsed = id_value(id)) {
        if (auto category = store::find_category(db, organisation, *parsed)) {
          entry.category_names.insert(category->name);
        }
      }
    }
    rules.push_back(std::move(entry));
  }
  // The sort is stable, so rules of equal priority keep the order the store listed them in. That
  // order matters, since a rule that stops processing shuts out those after it.
  std::stable_sort(rules.begin(), rules.end(),
                   [](const Rule& a, const Rule& b) { return a.rule.priority < b.rule.priority; });
  return rules;
}

bool time_limited(const store::LoyaltyRule& rule) {
  return !rule.starts_at.empty() || !rule.ends_at.empty() || !rule.start_time.empty() ||
         !rule.end_time.empty() || !rule.days_of_week.empty();
}

}  // namespace

// Sales without a readable customer id earn nothing, and that zero is exact.
BonusAccrual bonus_accrual(store::Db& db, const Session& session, const json& sale) {
  BonusAccrual accrual;
  if (!sale.contains("customerId") || !id_value(sale["customerId"])) return accrual;
  const std::vector<Line> lines = read_lines(db, session.organisation_id, sale);
  std::int64_t stacked = 0;
  std::int64_t best = 0;
  std::int64_t every = 0;
  bool stopped = false;
  for (const Rule& entry : rules_of(db, session, true)) {
    std::int64_t covered = 0;
    for (const Line& line : lines) {
      if (covers(entry, line)) covered += line.net;
    }
    if (covered <= 0) continue;
    const double value = std::max(0.0, entry.rule.discount_value);
    const std::int64_t points = entry.rule.discount_type == "amount"
                                    ? rounded(value)
                                    : rounded(static_cast<double>(covered) * value / 100);
    if (points <= 0) continue;
    if (time_limited(entry.rule)) accrual.exact = false;
    every += points;
    // After a stop the walk goes on, unlike the one in loyalty_allowance: later campaigns must
    // still count towards the upper bound, and a time limit on one of them still clears exact.
    if (stopped) continue;
    if (entry.rule.stackable) {
      stacked += points;
    } else {
      best = std::max(best, points);
    }
    if (entry.rule.stop_processing) stopped = true;
  }
  // With a stackable 30 and competing 50 and 40, the exact answer is 30 + 50 = 80. If a campaign
  // is time-limited, it may not have been in force to win or to stop the others, so the bound is
  // the full 120.
  accrual.most = accrual.exact ? stacked + best : every;
  return accrual;
}

LoyaltyAllowance loyalty_allowance(store::Db& db, const Session& session, const json& sale) {
  const std::int64_t organisation = session.organisation_id;
  const std::vector<Line> lines = read_lines(db, organisation, sale);
  LoyaltyAllowance allowance;
  // Sized before anything else, so each item has an entry and those without a gift stay at 0.
  allowance.line_discount.assign(lines.size(), 0);
  const std::vector<Rule> rules = rules_of(db, session, false);

  // Stackable results add up, the others compete for the best; a rule that
  // stops processing ends the walk once it gave something.
  std::int64_t stacked = 0;
  std::int64_t best = 0;
  for (const Rule& entry : rules) {
    std::int64_t covered = 0;
    for (const Line& line : lines) {
      if (covers(entry, line)) covered += line.net;
    }
    const std::int64_t value = rule_discount(entry.rule, covered);
    if (value <= 0) continue;
    if (entry.rule.stackable) {
      stacked += value;
    } else {
      best = std::max(best, value);
    }
    // Reached only by a rule with a positive value, since the others have already moved on to the
    // next.
    if (entry.rule.stop_processing) break;
  }

  std::int64_t from_customer = 0;
  if (auto id = sale.contains("customerId") ? id_value(sale["customerId"]) : std::nullopt) {
    if (auto listing = store::find_customer_listing(db, organisation, *id)) {
      // The customer's own percentage and the card's are added together: 5 and 3 on nets of 10000
      // allow 800.
      const double percent =
          std::max(0.0, listing->customer.discount + listing->card_discount_percent);
      std::int64_t nets = 0;
      for (const Line& line : lines) nets += line.net;
      from_customer = rounded(static_cast<double>(nets) * percent / 100);
    }
  }
  // The customer's percentages and the rules compete and are not summed: 800 against 400 allows
  // 800.
  allowance.receipt_discount = std::max(from_customer, stacked + best);

  // A gift unit is worth its price; only a campaign that covers the line gives it.
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const Line& line = lines[index];
    if (line.gift_qty <= 0 || line.service) continue;
    // Searches the whole rule list, including rules behind one that stopped the walk above.
    const bool campaign = std::any_of(rules.begin(), rules.end(), [&](const Rule& entry) {
      return (entry.rule.type == "bundle" || entry.rule.discount_type == "free_cheapest") &&
             covers(entry, line);
    });
    if (!campaign) continue;
    // Gifts are capped by the quantity sold: at a price of 500 with 3 gift units but only 2 sold,
    // the worth is 1000, and a stated gift discount of 1200 is cut to that.
    const std::int64_t worth = std::min(rounded(static_cast<double>(line.price) * line.gift_qty),
                                        rounded(static_cast<double>(line.price) * line.qty));
    allowance.line_discount[index] = std::min(line.gift_discount, worth);
  }
  return allowance;
}

}  // namespace verbix::backend
