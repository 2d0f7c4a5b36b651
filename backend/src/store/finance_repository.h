// Finance: income and expense categories, money balances (cash drawers,
// accounts) and the operations that move money between them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct FinanceCategory {
  std::int64_t id = 0;
  std::string type;  // "income" or "expense"
  std::string name;
  std::string color = "#147bd1";
  bool active = true;
};

struct FinanceBalance {
  std::int64_t id = 0;
  std::optional<std::int64_t> branch_id;
  std::string branch_name;
  std::string name;
  std::int64_t balance = 0;  // in the balance's currency, smallest unit
  std::string currency = "UZS";
  bool active = true;
};

struct FinanceOperation {
  std::int64_t id = 0;
  std::string type;  // "income" or "expense"
  std::optional<std::int64_t> category_id;
  std::string category_name;
  std::optional<std::int64_t> from_balance_id;
  std::string from_balance_name;
  std::optional<std::int64_t> to_balance_id;
  std::string to_balance_name;
  std::optional<std::int64_t> branch_id;
  std::string branch_name;
  std::int64_t amount = 0;  // in `currency`, smallest unit
  std::string currency = "UZS";
  std::int64_t amount_base = 0;  // sum
  double exchange_rate = 1;
  std::string comment;
  std::string counterparty;
  std::string operation_date;  // YYYY-MM-DD
  std::string operation_at;    // ISO time
  std::optional<std::int64_t> created_by_user_id;
  std::string created_by_name;
  std::string created_at;
};

std::vector<FinanceCategory> list_finance_categories(Db& db, std::int64_t organisation_id);
std::int64_t insert_finance_category(Db& db, std::int64_t organisation_id,
                                     const FinanceCategory& category);
std::optional<FinanceCategory> find_finance_category(Db& db, std::int64_t organisation_id,
                                                     std::int64_t category_id);

// The balances a branch sees: its own and those of no branch.
std::vector<FinanceBalance> list_finance_balances(Db& db, std::int64_t organisation_id,
                                                  std::optional<std::int64_t> branch_id);
std::optional<FinanceBalance> find_finance_balance(Db& db, std::int64_t organisation_id,
                                                   std::int64_t balance_id);
std::optional<FinanceBalance> find_finance_balance_named(Db& db, std::int64_t organisation_id,
                                                         std::optional<std::int64_t> branch_id,
                                                         const std::string& name,
                                                         const std::string& currency);
std::int64_t insert_finance_balance(Db& db, std::int64_t organisation_id,
                                    const FinanceBalance& balance);
void move_finance_balance(Db& db, std::int64_t balance_id, std::int64_t delta);

// Newest first.
std::vector<FinanceOperation> list_finance_operations(Db& db, std::int64_t organisation_id,
                                                      std::optional<std::int64_t> branch_id,
                                                      int limit);
std::optional<FinanceOperation> find_finance_operation(Db& db, std::int64_t organisation_id,
                                                       std::int64_t operation_id);
std::int64_t insert_finance_operation(Db& db, std::int64_t organisation_id,
                                      const FinanceOperation& operation, TimePoint now);

// Income and expense of finance operations per currency within [from, to).
struct CurrencyMovement {
  std::string currency;
  std::int64_t income = 0;  // in the currency, smallest unit
  std::int64_t expense = 0;
  std::int64_t income_base = 0;  // sum
  std::int64_t expense_base = 0;
};
std::vector<CurrencyMovement> finance_by_currency(Db& db, std::int64_t organisation_id,
                                                  const std::string& from, const std::string& to);
// Money taken by sales per payment currency within [from, to); bonus and debt
// lines are not money taken.
std::vector<CurrencyMovement> sales_by_currency(Db& db, std::int64_t organisation_id,
                                                const std::string& from, const std::string& to);

}  // namespace verbix::backend::store
