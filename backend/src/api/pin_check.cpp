/*
 * Finds the employee a PIN belongs to and limits wrong guesses per device. A lock is checked
 * before any hash, then the active staff are tried in turn; a match clears the device's failures
 * and a miss records one. Misses and locks are database writes, so a caller must not roll back its
 * transaction on a refusal.
 */
#include "api/pin_check.h"

#include <algorithm>
#include <string>

#include "store/device_repository.h"
#include "store/secrets.h"

namespace verbix::backend {
namespace {

// Seconds are rounded up, and so are the minutes shown: 61 seconds read as 2 minutes, and the text
// never says 0.
ApiError pin_locked(TimePoint until, TimePoint now) {
  auto seconds = std::chrono::ceil<std::chrono::seconds>(until - now).count();
  auto minutes = std::max<long long>(1, (seconds + 59) / 60);
  ApiError error{423, "POS_LOCKED",
                 "Слишком много неверных PIN-кодов. Ввод PIN снова откроется через " +
                     std::to_string(minutes) + " мин."};
  error.extra["lockedUntil"] = iso8601(until);
  error.extra["retryAfterSeconds"] = seconds;
  return error;
}

ApiError invalid_pin(int attempts_left) {
  ApiError error = ApiError::unprocessable(
      "INVALID_PIN", "Неверный PIN-код. Осталось попыток: " + std::to_string(attempts_left) + ".");
  error.extra["attemptsLeft"] = attempts_left;
  return error;
}

}  // namespace

std::expected<store::StaffRow, ApiError> check_pin(store::Db& db, std::int64_t organisation_id,
                                                   std::int64_t device_id, std::string_view pin,
                                                   std::optional<std::int64_t> preferred,
                                                   TimePoint now) {
  if (auto until = store::pin_locked_until(db, device_id, now)) {
    return std::unexpected(pin_locked(*until, now));
  }
  std::vector<store::StaffRow> staff = store::list_active_staff(db, organisation_id);
  // The till's guess first: usually the employee coming back after a lock, one check.
  std::stable_partition(staff.begin(), staff.end(),
                        [&](const store::StaffRow& s) { return preferred && s.id == *preferred; });
  for (store::StaffRow& candidate : staff) {
    // Employees without a PIN are skipped. The first match wins, so if two share a PIN the
    // preferred one is chosen, otherwise the earlier in the list.
    if (candidate.pin_hash && store::verify_secret(*candidate.pin_hash, pin)) {
      store::clear_pin_failures(db, device_id);
      return std::move(candidate);
    }
  }
  int failures = store::record_pin_failure(db, device_id, now, now - kPinWindow);
  // The miss that reaches the limit locks at once and reports the lock, so invalid_pin is only
  // given a count of at least 1.
  if (failures >= kPinAttempts) {
    store::lock_pin_entry(db, device_id, now + kPinLockout);
    return std::unexpected(pin_locked(now + kPinLockout, now));
  }
  return std::unexpected(invalid_pin(kPinAttempts - failures));
}

}  // namespace verbix::backend
