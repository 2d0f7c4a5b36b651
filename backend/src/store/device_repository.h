// Tills as the organisation knows them, and the wrong PINs typed on each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

// What a till says about itself when it signs in.
struct DeviceIdentity {
  std::string key;  // stable per installation; finds the device again
  std::string name;
  std::string platform;
  std::string device_type;
  std::string os_name;
  std::string app_version;
};

// The device with this key in the organisation, created on first sign-in and
// its description refreshed on every later one. Returns its id.
std::int64_t upsert_device(Db& db, std::int64_t organisation_id, const DeviceIdentity& identity,
                           TimePoint now);

// When the device was locked to the PIN screen; nullopt while an employee works on it.
std::optional<std::string> device_locked_at(Db& db, std::int64_t device_id);
void set_device_locked_at(Db& db, std::int64_t device_id, std::optional<TimePoint> at);

// PIN entry on the device is closed until this time (nullopt: open at `now`).
std::optional<TimePoint> pin_locked_until(Db& db, std::int64_t device_id, TimePoint now);
// Records a wrong PIN and returns how many the device has had since `since`
// (this one included); older ones are forgotten.
int record_pin_failure(Db& db, std::int64_t device_id, TimePoint now, TimePoint since);
// Closes PIN entry until `until` and starts the count afresh.
void lock_pin_entry(Db& db, std::int64_t device_id, TimePoint until);
void clear_pin_failures(Db& db, std::int64_t device_id);

}  // namespace verbix::backend::store
