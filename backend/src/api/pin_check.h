// Who typed this PIN on this device, with the lockout that makes guessing a
// 4-digit PIN impractical: 5 wrong PINs within 10 minutes close PIN entry on
// the device for 5 minutes.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "api/api_error.h"
#include "core/clock.h"
#include "store/db.h"
#include "store/staff_repository.h"

namespace verbix::backend {

inline constexpr int kPinAttempts = 5;
inline constexpr std::chrono::minutes kPinWindow{10};
inline constexpr std::chrono::minutes kPinLockout{5};

// The active employee of the organisation whose PIN this is (`preferred`, the
// till's guess, is tried first). A wrong PIN is counted against the device and
// refused with 422 "INVALID_PIN", the last allowed one with 423 "POS_LOCKED";
// while entry is closed every PIN is refused with "POS_LOCKED" and the time it
// opens (`lockedUntil`). The count is written even when refused, so the caller
// must keep the transaction.
std::expected<store::StaffRow, ApiError> check_pin(store::Db& db, std::int64_t organisation_id,
                                                   std::int64_t device_id, std::string_view pin,
                                                   std::optional<std::int64_t> preferred,
                                                   TimePoint now);

}  // namespace verbix::backend
