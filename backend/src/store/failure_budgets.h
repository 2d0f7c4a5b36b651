// The store's copy of the failure budgets (core/failure_budget.h), so that a
// restart does not hand a guesser fresh room. Budgets that have forgiven
// everything are not kept.
#pragma once

#include <span>
#include <vector>

#include "core/failure_budget.h"
#include "store/db.h"

namespace verbix::backend::store {

// The budgets still counting failures at `now`.
std::vector<BudgetLevel> load_failure_budgets(Db& db, TimePoint now);
// Writes these budgets as they stand; a forgiven one is removed. Run on the writer.
void save_failure_budgets(Db& db, std::span<const BudgetLevel> levels, TimePoint now);

}  // namespace verbix::backend::store
