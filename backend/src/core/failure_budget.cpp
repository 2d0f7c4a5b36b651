/*
 * Tracks failures as one time per key, the moment they are all forgiven, instead of a counter.
 * take() moves that time later by one refill and give_back() moves it back; its distance from now
 * tells whether the burst is used up. An absent key counts as a full budget, which is why forgiven
 * entries can be dropped. One mutex guards the map.
 */
#include "core/failure_budget.h"

#include <algorithm>

namespace verbix::backend {
namespace {

// The earliest moment this budget has room for one more failure.
TimePoint opens_at(TimePoint forgiven_at, const BudgetRule& rule) {
  // With capacity 5 and refill 60 s, five failures at second 0 set forgiven_at to 300, so room
  // opens at 300 - 4 * 60 = 60.
  return forgiven_at - (rule.capacity - 1) * rule.refill;
}

}  // namespace

FailureBudgets::FailureBudgets(std::size_t max_keys)
    : max_keys_(std::max<std::size_t>(max_keys, 1)) {}

std::optional<TimePoint> FailureBudgets::take(std::span<const BudgetKey> keys, TimePoint now) {
  std::lock_guard lock(mutex_);
  std::optional<TimePoint> refused_until;
  // All keys are checked before any is charged, so a refusal leaves every budget untouched.
  for (const BudgetKey& key : keys) {
    auto it = forgiven_at_.find(key.name);
    if (it == forgiven_at_.end()) continue;
    TimePoint opens = opens_at(it->second, key.rule);
    if (opens > now) refused_until = std::max(refused_until.value_or(opens), opens);
  }
  if (refused_until) return refused_until;
  for (const BudgetKey& key : keys) {
    auto [it, inserted] = forgiven_at_.try_emplace(key.name, now);
    // Starting no earlier than now keeps idle time from adding up as extra credit.
    it->second = std::max(it->second, now) + key.rule.refill;
  }
  if (forgiven_at_.size() > max_keys_) make_room(now);
  return std::nullopt;
}

void FailureBudgets::give_back(std::span<const BudgetKey> keys) {
  std::lock_guard lock(mutex_);
  for (const BudgetKey& key : keys) {
    if (auto it = forgiven_at_.find(key.name); it != forgiven_at_.end()) {
      it->second -= key.rule.refill;
    }
  }
}

std::vector<BudgetLevel> FailureBudgets::levels(std::span<const BudgetKey> keys) const {
  std::lock_guard lock(mutex_);
  std::vector<BudgetLevel> out;
  for (const BudgetKey& key : keys) {
    auto it = forgiven_at_.find(key.name);
    out.push_back({key.name, it == forgiven_at_.end() ? TimePoint{} : it->second});
  }
  return out;
}

void FailureBudgets::restore(std::span<const BudgetLevel> levels) {
  std::lock_guard lock(mutex_);
  for (const BudgetLevel& level : levels) forgiven_at_.try_emplace(level.key, level.forgiven_at);
  restored_ = true;
}

bool FailureBudgets::restored() const {
  std::lock_guard lock(mutex_);
  return restored_;
}

// Runs with mutex_ already held by take(), so it must not lock again.
void FailureBudgets::make_room(TimePoint now) {
  std::erase_if(forgiven_at_, [&](const auto& entry) { return entry.second <= now; });
  if (forgiven_at_.size() <= max_keys_) return;
  std::vector<std::pair<TimePoint, std::string>> by_age;
  by_age.reserve(forgiven_at_.size());
  for (const auto& [key, at] : forgiven_at_) by_age.emplace_back(at, key);
  // At a limit of 100000, 100001 keys lose 10001, so the next new key does not start another
  // sweep.
  std::size_t excess = forgiven_at_.size() - max_keys_ + max_keys_ / 10;
  excess = std::min(excess, by_age.size());
  std::nth_element(by_age.begin(), by_age.begin() + static_cast<std::ptrdiff_t>(excess - 1),
                   by_age.end());
  for (std::size_t i = 0; i < excess; ++i) forgiven_at_.erase(by_age[i].second);
}

}  // namespace verbix::backend
