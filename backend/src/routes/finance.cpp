// Finance: categories, balances and the operations that move money between
// balances (cash put into or taken out of a drawer), and the report of money
// in and out per currency.
#include <chrono>
#include <cmath>
#include <map>

#include "common/text.h"
#include "common/try.h"
#include "core/money.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "rules/receipt_line.h"
#include "store/currency_repository.h"
#include "store/finance_repository.h"

namespace verbix::backend {
namespace {

// Serves the money side of a shift: it lists categories, balances and recent operations, opens
// balances, records income and expense, and sums turnover per currency. Amounts are integers in
// the minor units of their own currency, next to a second figure in whole sum that makes different
// currencies addable. An operation is fully checked and its effect on each balance worked out
// before the store is written; then the balances move, the operation is inserted and
// "finance:changed" is emitted. This constant caps how many operations one workspace reply
// carries.
constexpr int kOperationsShown = 200;

json category_json(const store::FinanceCategory& c) {
  return {
      {"id", c.id}, {"type", c.type}, {"name", c.name}, {"color", c.color}, {"active", c.active}};
}

// The stored integer is turned into an amount by the scale of the balance's own currency, so 1050
// on a dollar balance reads as 10.50, while a sum balance has no fraction.
json balance_json(const store::FinanceBalance& b) {
  return {{"id", b.id},
          {"branchId", or_null(b.branch_id)},
          {"branchName", b.branch_name},
          {"name", b.name},
          {"balance", minor_to_json(b.balance, currency_scale(b.currency))},
          {"currency", b.currency},
          {"active", b.active}};
}

// Only "amount" is scaled by the operation's currency. "amountBase" is already in whole sum, so it
// goes out as it is; scaling it too would make it a hundred times too small on a dollar operation.
json operation_json(const store::FinanceOperation& o) {
  return {{"id", o.id},
          {"type", o.type},
          {"categoryId", or_null(o.category_id)},
          {"categoryName", o.category_name},
          {"fromBalanceId", or_null(o.from_balance_id)},
          {"fromBalanceName", o.from_balance_name},
          {"toBalanceId", or_null(o.to_balance_id)},
          {"toBalanceName", o.to_balance_name},
          {"branchId", or_null(o.branch_id)},
          {"branchName", o.branch_name},
          {"amount", minor_to_json(o.amount, currency_scale(o.currency))},
          {"currency", o.currency},
          {"amountBase", o.amount_base},
          {"exchangeRate", o.exchange_rate},
          {"comment", o.comment},
          {"counterparty", o.counterparty},
          {"operationDate", o.operation_date},
          {"operationAt", o.operation_at},
          {"createdByName", o.created_by_name},
          {"createdAt", o.created_at}};
}

// The branch is resolved first and narrows balances and operations alike, so the two lists
// describe the same place. Categories are read for the whole organisation, whatever the branch.
Outcome finance_workspace(Call& call) {
  VERBIX_TRY(auto branch_id, requested_branch(call, call.query, "branchId"));
  const std::int64_t organisation = call.till().organisation_id;
  json categories = json::array();
  for (const auto& c : store::list_finance_categories(call.db(), organisation)) {
    categories.push_back(category_json(c));
  }
  json balances = json::array();
  for (const auto& b : store::list_finance_balances(call.db(), organisation, branch_id)) {
    balances.push_back(balance_json(b));
  }
  json operations = json::array();
  for (const auto& o :
       store::list_finance_operations(call.db(), organisation, branch_id, kOperationsShown)) {
    operations.push_back(operation_json(o));
  }
  return Reply(json{{"categories", std::move(categories)},
                    {"balances", std::move(balances)},
                    {"operations", std::move(operations)}});
}

// The till creates its drawer's balance on first use and may repeat the
// request from its queue; a balance of the same name, branch and currency is
// answered instead of a second one.
Outcome create_balance(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  store::FinanceBalance balance;
  VERBIX_TRY(balance.name, call.body.text("name"));
  VERBIX_TRY(balance.branch_id, call.body.optional_id("branchId"));
  // The branch is checked only when the body names one. Without it the balance is stored with no
  // branch, and the lookup for an existing balance below also runs with none.
  if (balance.branch_id) {
    VERBIX_TRY(auto checked, requested_branch(call, call.body, "branchId"));
    balance.branch_id = checked;
  }
  VERBIX_TRY(auto currency, call.body.value_or<std::string>("currency", "UZS"));
  auto code = currency_code(currency);
  if (!code) return std::unexpected(call.body.invalid("currency", "одной из валют: UZS, USD, RUB"));
  balance.currency = *code;
  // Parsed after the currency, because the currency's scale decides how many decimals the opening
  // amount may have and what integer it becomes. A missing amount opens the balance at zero.
  VERBIX_TRY(auto opening, call.body.optional_money("balance", currency_scale(balance.currency)));
  balance.balance = opening.value_or(0);
  // On a match the reply is the balance as it stands now, and the opening amount in the request is
  // dropped. A repeated request therefore cannot reset or add to money that has moved since, and
  // no second event is emitted.
  if (auto existing = store::find_finance_balance_named(call.db(), organisation, balance.branch_id,
                                                        balance.name, balance.currency)) {
    return Reply(json{{"balance", balance_json(*existing)}});
  }
  auto id = store::insert_finance_balance(call.db(), organisation, balance);
  call.emit({.name = "finance:changed",
             .module = "finance",
             .branch_id = balance.branch_id,
             .entity_type = "finance-balance",
             .entity_id = std::to_string(id),
             .payload = {{"balanceId", id}}});
  return Reply(
      json{{"balance", balance_json(*store::find_finance_balance(call.db(), organisation, id))}});
}

// A balance named by an operation, of this organisation.
Checked<std::optional<store::FinanceBalance>> balance_named(Call& call, std::string_view key) {
  VERBIX_TRY(auto id, call.body.optional_id(key));
  // Three results are kept apart: no id gives an empty optional, an id the organisation does not
  // have is an error, and otherwise the balance is returned. Whether an empty one is acceptable is
  // for the caller to decide by operation type.
  if (!id) return std::optional<store::FinanceBalance>{};
  auto balance = store::find_finance_balance(call.db(), call.till().organisation_id, *id);
  if (!balance)
    return std::unexpected(ApiError::not_found("Баланс не найден", "FINANCE_BALANCE_NOT_FOUND"));
  return balance;
}

// What an operation moves on a balance, in the balance's currency.
Checked<std::int64_t> amount_on(const store::FinanceBalance& balance,
                                const store::FinanceOperation& o) {
  // Same currency moves the amount itself, and a sum balance takes the base amount. For 10.50 USD
  // at a rate of 12000, a dollar balance moves by 1050 minor units and a sum balance by 126000.
  // Any other pair, such as a sum operation on a dollar balance, is refused.
  if (balance.currency == o.currency) return o.amount;
  if (balance.currency == "UZS") return o.amount_base;
  return std::unexpected(ApiError::unprocessable(
      "FINANCE_CURRENCY_MISMATCH", "Баланс «" + balance.name + "» ведётся в " + balance.currency +
                                       ", а операция — в " + o.currency + "."));
}

Outcome create_operation(Call& call) {
  const Fields& b = call.body;
  const std::int64_t organisation = call.till().organisation_id;
  store::FinanceOperation o;
  VERBIX_TRY(o.type, b.text("type"));
  if (o.type != "income" && o.type != "expense") {
    return std::unexpected(b.invalid("type", "одним из: income, expense"));
  }
  VERBIX_TRY(auto currency, b.value_or<std::string>("currency", "UZS"));
  auto code = currency_code(currency);
  if (!code) return std::unexpected(b.invalid("currency", "одной из валют: UZS, USD, RUB"));
  o.currency = *code;
  VERBIX_TRY(auto amount, b.optional_money("amount", currency_scale(o.currency)));
  // The amount is always positive; direction comes from which balance is named, not from a sign. A
  // negative amount let through here would turn an expense into a deposit.
  if (!amount || *amount <= 0) {
    return std::unexpected(ApiError::bad_request("Укажите сумму операции", "VALIDATION_ERROR")
                               .with("field", "amount"));
  }
  o.amount = *amount;
  // A foreign amount without a usable rate is converted at the configured rate, never at 1.
  VERBIX_TRY(auto rate, b.optional<double>("exchangeRate"));
  double configured = store::currency_config(call.db(), organisation).rate(o.currency);
  // Sum operations get rate 1 whatever the till sent. For the others a zero, negative or
  // non-finite rate counts as not sent and gives way to the configured one.
  o.exchange_rate = o.currency == "UZS"                         ? 1
                    : rate && std::isfinite(*rate) && *rate > 0 ? *rate
                                                                : configured;
  VERBIX_TRY(auto base, b.optional_money("amountBase", 0));
  // For a sum operation the amount is its own base and a sent "amountBase" is ignored. Otherwise a
  // sent base wins over the rate, and the rate is still stored as given. Only without one is it
  // computed: 1050 minor units / 100 * 12000 = 126000 sum. Dividing by 100 relies on each currency
  // other than sum having two decimals.
  o.amount_base = o.currency == "UZS" ? o.amount
                  : base              ? *base
                         : round_sum(static_cast<double>(o.amount) / 100 * o.exchange_rate);
  VERBIX_TRY(auto from, balance_named(call, "fromBalanceId"));
  VERBIX_TRY(auto to, balance_named(call, "toBalanceId"));
  // An expense must name the balance it leaves and an income the one it enters. The opposite
  // balance stays optional for both, and when it is given it is moved as well.
  if (o.type == "expense" && !from) {
    return std::unexpected(
        ApiError::unprocessable("FINANCE_BALANCE_REQUIRED", "Выберите баланс списания"));
  }
  if (o.type == "income" && !to) {
    return std::unexpected(
        ApiError::unprocessable("FINANCE_BALANCE_REQUIRED", "Выберите баланс зачисления"));
  }
  VERBIX_TRY(o.category_id, b.optional_id("categoryId"));
  if (o.category_id && !store::find_finance_category(call.db(), organisation, *o.category_id)) {
    return std::unexpected(
        ApiError::not_found("Категория не найдена", "FINANCE_CATEGORY_NOT_FOUND"));
  }
  VERBIX_TRY(o.branch_id, b.optional_id("branchId"));
  if (o.branch_id) {
    VERBIX_TRY(auto checked, requested_branch(call, b, "branchId"));
    o.branch_id = checked;
  }
  VERBIX_TRY(o.comment, b.value_or<std::string>("comment", ""));
  VERBIX_TRY(o.counterparty, b.value_or<std::string>("counterparty", ""));
  VERBIX_TRY(auto at, b.optional<std::string>("operationAt"));
  // No time means the moment of the request, but a time that cannot be parsed is refused instead
  // of being replaced, since it places the operation in the reports.
  auto when = at ? parse_iso8601(*at) : std::optional(call.now);
  if (!when) return std::unexpected(b.invalid("operationAt", "датой и временем ISO 8601"));
  o.operation_at = iso8601(*when);
  VERBIX_TRY(auto date, b.optional<std::string>("operationDate"));
  // The date is more lenient than the time: a missing or unreadable one falls back to the day of
  // operation_at. Only the first ten characters are kept, so "2024-05-31T22:00:00Z" is stored as
  // "2024-05-31".
  o.operation_date =
      date && parse_iso8601(*date) ? date->substr(0, 10) : o.operation_at.substr(0, 10);
  o.created_by_user_id = call.till().user_id;
  if (from) o.from_balance_id = from->id;
  if (to) o.to_balance_id = to->id;

  // Both deltas are computed before either balance is touched. amount_on can refuse the second
  // balance for its currency, and by then the first must not have been moved.
  std::optional<std::int64_t> from_delta;
  std::optional<std::int64_t> to_delta;
  if (from) {
    VERBIX_TRY(auto moved, amount_on(*from, o));
    from_delta = -moved;
  }
  if (to) {
    VERBIX_TRY(auto moved, amount_on(*to, o));
    to_delta = moved;
  }
  if (from_delta) store::move_finance_balance(call.db(), from->id, *from_delta);
  if (to_delta) store::move_finance_balance(call.db(), to->id, *to_delta);
  auto id = store::insert_finance_operation(call.db(), organisation, o, call.now);
  call.emit({.name = "finance:changed",
             .module = "finance",
             .branch_id = o.branch_id,
             .entity_type = "finance-operation",
             .entity_id = std::to_string(id),
             .payload = {{"operationId", id}, {"type", o.type}}});
  // Read back by id, because the reply shows category, balance and branch names that were never
  // set on the local record.
  return Reply(json{
      {"operation", operation_json(*store::find_finance_operation(call.db(), organisation, id))}});
}

// Money in and out per currency over [from, to]: sales (bonus and debt are not
// money taken) and finance operations; profit is income less expense. The
// consolidated row is in `currency` (sum by default) at the configured rates.
Outcome currency_report(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  VERBIX_TRY(auto from_text, call.query.value_or<std::string>("from", "1970-01-01"));
  VERBIX_TRY(auto to_text, call.query.value_or<std::string>("to", ""));
  auto from = parse_iso8601(from_text);
  if (!from) return std::unexpected(call.query.invalid("from", "датой ISO 8601"));
  // Without "to" the period ends one millisecond past the request's time, so that an operation
  // stamped with this very moment is still counted.
  std::optional<TimePoint> to = call.now + std::chrono::milliseconds(1);
  if (!to_text.empty()) {
    // The end is pushed past the last moment wanted. A bare "2024-05-31" becomes midnight of 1
    // June and takes in the whole day, while a full timestamp gains one millisecond to include
    // itself.
    to = parse_iso8601(to_text);
    if (!to) return std::unexpected(call.query.invalid("to", "датой ISO 8601"));
    // A bare date means the whole day.
    if (to_text.size() == 10)
      *to += std::chrono::hours(24);
    else
      *to += std::chrono::milliseconds(1);
  }
  VERBIX_TRY(auto wanted, call.query.value_or<std::string>("currency", "UZS"));
  // An unknown currency code is not an error here, unlike in the operations above: the
  // consolidated row falls back to sum.
  std::string consolidated_in = currency_code(wanted).value_or("UZS");

  std::map<std::string, store::CurrencyMovement> by_currency;
  // Sales and finance rows of one currency are merged into a single entry. The map is ordered by
  // code, which gives the rows a stable order, and a currency that neither query returns gets no
  // row.
  auto add = [&](const std::vector<store::CurrencyMovement>& rows) {
    for (const auto& row : rows) {
      auto& total = by_currency[row.currency];
      total.currency = row.currency;
      total.income += row.income;
      total.expense += row.expense;
      total.income_base += row.income_base;
      total.expense_base += row.expense_base;
    }
  };
  std::string since = iso8601(*from);
  std::string until = iso8601(*to);
  add(store::sales_by_currency(call.db(), organisation, since, until));
  add(store::finance_by_currency(call.db(), organisation, since, until));

  json rows = json::array();
  std::int64_t income_base = 0;
  std::int64_t expense_base = 0;
  for (const auto& [code, m] : by_currency) {
    int scale = currency_scale(code);
    rows.push_back({{"currency", code},
                    {"income", minor_to_json(m.income, scale)},
                    {"expense", minor_to_json(m.expense, scale)},
                    {"profit", minor_to_json(m.income - m.expense, scale)}});
    // Only the base figures are summed across currencies; income and expense of different rows are
    // in different units and must not be added together.
    income_base += m.income_base;
    expense_base += m.expense_base;
  }
  double rate = store::currency_config(call.db(), organisation).rate(consolidated_in);
  // Base totals are divided by the rate: 126000 sum at 12000 gives 10.50 USD. With no positive
  // rate the figures stay in sum, and the currency label below switches to UZS by the same test,
  // so the two must change together.
  auto in_currency = [&](std::int64_t base) -> json {
    if (consolidated_in == "UZS" || rate <= 0) return base;
    return minor_to_json(*to_minor(static_cast<double>(base) / rate, 2), 2);
  };
  return Reply(json{{"rows", std::move(rows)},
                    {"consolidated",
                     {{"currency", rate > 0 ? consolidated_in : "UZS"},
                      {"income", in_currency(income_base)},
                      {"expense", in_currency(expense_base)},
                      {"profit", in_currency(income_base - expense_base)}}}});
}

}  // namespace

// The rules name the body and query fields by which the handlers pick a branch or a balance. A
// handler that starts reading another such field needs it listed here too.
void add_finance_routes(Router& router) {
  // Cash in and out, balances and reports: the shift's money, as the shift screen shows it.
  const std::vector<std::string> finance = {"canViewShiftFinance"};
  router.get("/api/finance", finance_workspace,
             {.rights = needs(finance, {query_branch("branchId")})});
  router.post("/api/finance/balances", create_balance,
              {.rights = needs(finance, {body_branch("branchId")})});
  router.post("/api/finance/operations", create_operation,
              {.rights = needs(finance, {body_branch("branchId"), body_balance("fromBalanceId"),
                                         body_balance("toBalanceId")}),
               .key = "clientOperationId"});
  router.get("/api/reports/currency", currency_report, {.rights = needs(finance)});
}

}  // namespace verbix::backend
