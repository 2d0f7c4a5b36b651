/*
 * Checks a typed PIN against the organisation's staff and turns the outcome into a sign-in, a
 * counted failure or a lockout. match_pin does the slow hash comparisons and returns a
 * CheckedSecret, which must then go to settle_pin even when nobody matched, as only settle_pin
 * records the failure and saves the budgets. Time passes between the two, so settle_pin checks the
 * lock and the employee again.
 */
#include "rules/pin_check.h"

#include <algorithm>
#include <string>

#include "store/device_repository.h"
#include "store/secrets.h"

namespace verbix::backend {
namespace {

ApiError invalid_pin(int attempts_left) {
  ApiError error = ApiError::unprocessable(
      "INVALID_PIN", "Неверный PIN-код. Осталось попыток: " + std::to_string(attempts_left) + ".");
  error.extra["attemptsLeft"] = attempts_left;
  return error;
}

}  // namespace

ApiError pin_locked(TimePoint until, TimePoint now) {
  // Rounded up to whole seconds, so a client that waits this long does not come back early. The
  // message rounds up again to minutes: 61 seconds read as 2, and the least shown is 1.
  auto seconds = std::chrono::ceil<std::chrono::seconds>(until - now).count();
  auto minutes = std::max<long long>(1, (seconds + 59) / 60);
  ApiError error{423, "POS_LOCKED",
                 "Слишком много неверных PIN-кодов. Ввод PIN снова откроется через " +
                     std::to_string(minutes) + " мин."};
  error.extra["lockedUntil"] = iso8601(until);
  error.extra["retryAfterSeconds"] = seconds;
  return error;
}

std::expected<CheckedSecret, ApiError> match_pin(store::Db& db, SignInThrottle& throttle,
                                                 const Session& till, std::string_view address,
                                                 std::string_view pin,
                                                 std::optional<std::int64_t> preferred,
                                                 TimePoint now) {
  // Both limits are tested before any hash is computed, so a closed device costs no hashing.
  if (auto until = store::pin_locked_until(db, till.device_id, now)) {
    return std::unexpected(pin_locked(*until, now));
  }
  const auto keys = pin_keys(till, address);
  if (auto until = throttle.take(db, keys, now)) return std::unexpected(pin_locked(*until, now));

  CheckedSecret checked;
  std::vector<store::StaffRow> staff = store::list_active_staff(db, till.organisation_id);
  // The till's guess first: usually the employee coming back after a lock, one check.
  std::stable_partition(staff.begin(), staff.end(),
                        [&](const store::StaffRow& s) { return preferred && s.id == *preferred; });
  for (const store::StaffRow& candidate : staff) {
    if (candidate.pin_hash && store::verify_secret(*candidate.pin_hash, pin)) {
      // The charge was taken before the comparison, so it is returned only on a match; a wrong PIN
      // leaves it spent.
      throttle.give_back(keys);
      checked.staff_id = candidate.id;
      checked.hash = *candidate.pin_hash;
      break;
    }
  }
  // Read after the possible refund, so the levels that settle_pin saves already include it.
  checked.budgets = throttle.levels(keys);
  return checked;
}

std::expected<store::StaffRow, ApiError> settle_pin(store::Db& db, const Session& till,
                                                    const CheckedSecret& checked, TimePoint now) {
  // Comes before every return, so the budgets are saved whether the PIN is accepted or refused.
  keep_budgets(db, checked, now);
  // Another attempt may have locked the device since match_pin looked.
  if (auto until = store::pin_locked_until(db, till.device_id, now)) {
    return std::unexpected(pin_locked(*until, now));
  }
  if (checked.staff_id) {
    auto staff = store::find_staff(db, till.organisation_id, *checked.staff_id);
    // The employee may have been deactivated or given a new PIN since the check. Either case falls
    // through and counts as a failure.
    if (staff && staff->active && staff->pin_hash == checked.hash) {
      store::clear_pin_failures(db, till.device_id);
      return std::move(*staff);
    }
  }
  int failures = store::record_pin_failure(db, till.device_id, now, now - kPinWindow);
  // The first failure in the window leaves 4 attempts; the fifth locks entry at once.
  if (failures >= kPinAttempts) {
    store::lock_pin_entry(db, till.device_id, now + kPinLockout);
    return std::unexpected(pin_locked(now + kPinLockout, now));
  }
  return std::unexpected(invalid_pin(kPinAttempts - failures));
}

}  // namespace verbix::backend
