// Budgets of failed secret checks (wrong passwords, wrong PINs), one per key
// ("pin-account:7", "login-address:10.0.0.5"). Each budget lets `capacity`
// failures through at once and forgives one per `refill`; a check is allowed
// only while every key it names has room. So a steady guesser gets one try per
// `refill` at most, and someone who mistypes waits at most one `refill`.
//
// The room is taken before the check runs (several checks of the same key may
// be in flight on the hashing threads) and given back when it succeeds. Kept
// in memory and safe from any thread; the store keeps a copy across restarts
// (store/failure_budgets.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/clock.h"

namespace verbix::backend {

struct BudgetRule {
  int capacity = 1;             // failures let through in a burst
  std::chrono::seconds refill;  // one failure is forgiven per this much time
};

struct BudgetKey {
  std::string name;
  BudgetRule rule;
};

// A budget as the store keeps it: the time by which every failure counted
// against it is forgiven (in the past: a full budget, nothing to keep).
struct BudgetLevel {
  std::string key;
  TimePoint forgiven_at;
};

class FailureBudgets {
 public:
  // Beyond `max_keys` budgets in memory, the ones forgiven longest ago go
  // first, then the oldest (bounds memory under a flood of made-up logins).
  explicit FailureBudgets(std::size_t max_keys = 100'000);

  // Takes room for one failure from every key, or takes nothing and answers
  // when they all have room again.
  std::optional<TimePoint> take(std::span<const BudgetKey> keys, TimePoint now);
  // The check succeeded: the room taken for it comes back.
  void give_back(std::span<const BudgetKey> keys);
  // The keys as they stand, for the store.
  std::vector<BudgetLevel> levels(std::span<const BudgetKey> keys) const;
  // Budgets read back from the store at start; a key already in memory keeps its own.
  void restore(std::span<const BudgetLevel> levels);
  // Whether the store's copy has been read into this object (done once).
  bool restored() const;

 private:
  void make_room(TimePoint now);

  const std::size_t max_keys_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, TimePoint> forgiven_at_;
  bool restored_ = false;
};

}  // namespace verbix::backend
