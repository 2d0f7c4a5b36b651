// Who typed this PIN on this device, in two steps: the Argon2 checks on the
// hashing threads before the write (match_pin), then the write that acts on
// what they found (settle_pin).
//
// Two limits hold PIN guessing back. The device's own lockout: 5 wrong PINs
// within 10 minutes close PIN entry there for 5 minutes. And the failure
// budgets of the account that signed the device in and of the source address
// (rules/sign_in_throttle.h), which a new device does not reset. Either one
// answers 423 "POS_LOCKED" with the time entry opens (`lockedUntil`).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "platform/api_error.h"
#include "platform/session.h"
#include "rules/sign_in_throttle.h"
#include "store/db.h"
#include "store/staff_repository.h"

namespace verbix::backend {

inline constexpr int kPinAttempts = 5;
inline constexpr std::chrono::minutes kPinWindow{10};
inline constexpr std::chrono::minutes kPinLockout{5};

// 423 "POS_LOCKED": PIN entry opens at `until`.
ApiError pin_locked(TimePoint until, TimePoint now);

// On the hashing threads: refuses while the device or a budget is closed,
// otherwise charges the budgets and compares the PIN with every active
// employee of the organisation (`preferred`, the till's guess, first). A match
// gives its room back.
std::expected<CheckedSecret, ApiError> match_pin(store::Db& db, SignInThrottle& throttle,
                                                 const Session& till, std::string_view address,
                                                 std::string_view pin,
                                                 std::optional<std::int64_t> preferred,
                                                 TimePoint now);

// On the writer: the employee the check found, if he still has that PIN. A
// wrong PIN is counted against the device and refused with 422 "INVALID_PIN",
// the last allowed one with 423 "POS_LOCKED". The count and the budgets are
// written even when refused, so the caller must keep the transaction.
std::expected<store::StaffRow, ApiError> settle_pin(store::Db& db, const Session& till,
                                                    const CheckedSecret& checked, TimePoint now);

}  // namespace verbix::backend
