/*
 * Keeps the devices table and the per-device log of wrong PINs. Times are written as ISO 8601 text
 * and compared as text inside SQL, which relies on iso8601 giving strings that sort in time order.
 * The functions open no transaction of their own, so a caller who needs several statements to
 * stand or fall together must hold one.
 */
#include "store/device_repository.h"

namespace verbix::backend::store {

std::int64_t upsert_device(Db& db, std::int64_t organisation_id, const DeviceIdentity& identity,
                           TimePoint now) {
  // Bound once as ?8 for both created_at and last_seen_at. On a conflict only last_seen_at takes
  // it, so created_at keeps the first sign-in. RETURNING yields the id on either path.
  std::string at = iso8601(now);
  return db
      .query(
          "INSERT INTO devices (organisation_id, device_key, name, platform, device_type, os_name,"
          " app_version, created_at, last_seen_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)"
          " ON CONFLICT (organisation_id, device_key) DO UPDATE SET name = excluded.name,"
          " platform = excluded.platform, device_type = excluded.device_type,"
          " os_name = excluded.os_name, app_version = excluded.app_version,"
          " last_seen_at = excluded.last_seen_at RETURNING id")
      .bind_all(organisation_id, identity.key, identity.name, identity.platform,
                identity.device_type, identity.os_name, identity.app_version, at)
      .first([](Row row) { return row.get<std::int64_t>("id"); })
      .value();
}

std::optional<std::string> device_locked_at(Db& db, std::int64_t device_id) {
  // first() gives an optional of an optional: the outer is empty when there is no such device, the
  // inner when locked_at is NULL. value_or folds both into nullopt.
  return db.query("SELECT locked_at FROM devices WHERE id = ?1")
      .bind_all(device_id)
      .first([](Row row) { return row.get<std::optional<std::string>>("locked_at"); })
      .value_or(std::nullopt);
}

void set_device_locked_at(Db& db, std::int64_t device_id, std::optional<TimePoint> at) {
  std::optional<std::string> text;
  if (at) text = iso8601(*at);
  db.query("UPDATE devices SET locked_at = ?2 WHERE id = ?1").bind_all(device_id, text).run();
}

std::optional<TimePoint> pin_locked_until(Db& db, std::int64_t device_id, TimePoint now) {
  auto until =
      db.query("SELECT pin_locked_until FROM devices WHERE id = ?1")
          .bind_all(device_id)
          .first([](Row row) { return row.get<std::optional<std::string>>("pin_locked_until"); })
          .value_or(std::nullopt);
  if (!until) return std::nullopt;
  auto time = parse_iso8601(*until);
  // The lock ends at the stored moment itself: locked until 10:00:00, entry is open again at
  // exactly 10:00:00.
  if (!time || *time <= now) return std::nullopt;
  return time;
}

int record_pin_failure(Db& db, std::int64_t device_id, TimePoint now, TimePoint since) {
  // Pruning first lets the count below go without a time filter. With `since` at 09:00, failures
  // at 08:59 and 09:00 go, one at 09:01 stays, and the new one makes the result 2.
  db.query("DELETE FROM pin_failures WHERE device_id = ?1 AND failed_at <= ?2")
      .bind_all(device_id, iso8601(since))
      .run();
  db.query("INSERT INTO pin_failures (device_id, failed_at) VALUES (?1, ?2)")
      .bind_all(device_id, iso8601(now))
      .run();
  return db.query("SELECT COUNT(*) AS n FROM pin_failures WHERE device_id = ?1")
      .bind_all(device_id)
      .first([](Row row) { return row.get<int>("n"); })
      .value_or(0);
}

void lock_pin_entry(Db& db, std::int64_t device_id, TimePoint until) {
  db.query("UPDATE devices SET pin_locked_until = ?2 WHERE id = ?1")
      .bind_all(device_id, iso8601(until))
      .run();
  clear_pin_failures(db, device_id);
}

void clear_pin_failures(Db& db, std::int64_t device_id) {
  db.query("DELETE FROM pin_failures WHERE device_id = ?1").bind_all(device_id).run();
}

}  // namespace verbix::backend::store
