// How fast wrong passwords and PINs may be tried, and the handover between a
// secret's check (on the hashing threads, before the write) and the write
// that acts on it.
//
// Budgets (core/failure_budget.h), each failure charged to every key named:
// - a PIN: the account that signed the device in, and the source address. The
//   account budget is what holds against someone with one staff password and
//   any number of new devices: 10 failures at once, then one per 5 minutes, so
//   trying all 10 000 PINs takes (10 000 - 10) x 5 min, about 34.7 days. The
//   device's own lockout (rules/pin_check.h) stays on top, and the wait for the
//   next try is never longer than 5 minutes.
// - a password at sign-in: the organisation and login as typed (known or not,
//   so the answer tells nothing), and the source address;
// - an administrator's password for an approval: the account of the asking
//   session, and the source address.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure_budget.h"
#include "http/message.h"
#include "platform/api_error.h"
#include "platform/call.h"
#include "platform/session.h"
#include "store/db.h"

namespace verbix::backend {

using namespace std::chrono_literals;

inline constexpr int kPinCount = 10'000;  // every 4-digit PIN
inline constexpr BudgetRule kPinPerAccount{.capacity = 10, .refill = 5min};
inline constexpr BudgetRule kPinPerAddress{.capacity = 30, .refill = 1min};
inline constexpr BudgetRule kPasswordPerAccount{.capacity = 10, .refill = 1min};
inline constexpr BudgetRule kPasswordPerAddress{.capacity = 30, .refill = 20s};

// The least time one account's budget needs to let every PIN be tried.
constexpr std::chrono::seconds pin_guessing_time() {
  return (kPinCount - kPinPerAccount.capacity) * kPinPerAccount.refill;
}

std::vector<BudgetKey> pin_keys(const Session& session, std::string_view address);
std::vector<BudgetKey> sign_in_keys(std::string_view organisation_code, std::string_view login,
                                    std::string_view address);
std::vector<BudgetKey> approval_keys(const Session& session, std::string_view address);

// 429 "TOO_MANY_ATTEMPTS" for a password tried too often, with `lockedUntil`
// and `retryAfterSeconds` as the PIN lock carries them.
ApiError too_many_attempts(TimePoint until, TimePoint now);

// The budgets of one server, read from the store on first use.
class SignInThrottle {
 public:
  // As FailureBudgets::take; `db` is the caller's connection (a reader will do).
  std::optional<TimePoint> take(store::Db& db, std::span<const BudgetKey> keys, TimePoint now);
  void give_back(std::span<const BudgetKey> keys) { budgets_.give_back(keys); }
  std::vector<BudgetLevel> levels(std::span<const BudgetKey> keys) const {
    return budgets_.levels(keys);
  }

 private:
  FailureBudgets budgets_;
};

// What a check found, handed from the hashing threads to the write
// (Request::prechecked): the account whose secret matched, with the hash it
// matched (the write acts only if the account still has that hash), and the
// budgets to store.
struct CheckedSecret {
  std::optional<std::int64_t> staff_id;
  std::string hash;
  std::vector<BudgetLevel> budgets;

  json to_json() const;
  // Throws std::logic_error when the route ran without its check.
  static CheckedSecret of(const Request& request);
};

// Stores the budgets a check charged, in the write's transaction.
void keep_budgets(store::Db& db, const CheckedSecret& checked, TimePoint now);

// A refusal that keeps the write's changes (the budgets, a wrong PIN counted):
// a returned ApiError would roll them back.
Outcome refuse_keeping_writes(const ApiError& error);

}  // namespace verbix::backend
