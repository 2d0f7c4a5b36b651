/*
 * Records control events so that a report repeated under the same key in one organisation adds no
 * second row. A successful insert returns the caller's event with its new id; a conflict leads to
 * a read of the row already there, returned as replayed.
 */
#include "store/control_event_repository.h"

namespace verbix::backend::store {
namespace {

// Searches by the same pair the conflict clause names, so a key used by another organisation is
// not found.
std::optional<ControlEvent> find_by_key(Db& db, std::int64_t organisation_id,
                                        const std::string& key) {
  return db
      .query(
          "SELECT id, event_type, idempotency_key, branch_id, register_id, user_id, details,"
          " created_at FROM control_events WHERE organisation_id = ?1 AND idempotency_key = ?2")
      .bind_all(organisation_id, key)
      .first([](Row row) {
        return ControlEvent{
            .id = row.get<std::int64_t>("id"),
            .event_type = row.get<std::string>("event_type"),
            .idempotency_key = row.get<std::string>("idempotency_key"),
            .branch_id = row.get<std::optional<std::int64_t>>("branch_id"),
            .register_id = row.get<std::optional<std::int64_t>>("register_id"),
            .user_id = row.get<std::optional<std::int64_t>>("user_id"),
            .details = row.get<json>("details"),
            .created_at = row.get<std::string>("created_at"),
        };
      });
}

}  // namespace

RecordedControlEvent record_control_event(Db& db, std::int64_t organisation_id, ControlEvent event,
                                          TimePoint now) {
  // Set before the insert so the stored row and the returned event carry the same time; a value
  // from the caller is overwritten.
  event.created_at = iso8601(now);
  // The unique key decides, so two backends given one report at once keep one row.
  auto id = db.query(
                  "INSERT INTO control_events (organisation_id, event_type, idempotency_key,"
                  " branch_id, register_id, user_id, details, created_at)"
                  " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"
                  " ON CONFLICT (organisation_id, idempotency_key) DO NOTHING RETURNING id")
                .bind_all(organisation_id, event.event_type, event.idempotency_key, event.branch_id,
                          event.register_id, event.user_id, event.details, event.created_at)
                .first([](Row row) { return row.get<std::int64_t>("id"); });
  // RETURNING gives a row only when one was inserted, so an empty id means the key was taken.
  if (id) {
    event.id = *id;
    return {.event = std::move(event), .replayed = false};
  }
  // The stored fields win: if the first report named register 3 and the repeat names 4, the caller
  // gets 3. value() throws if the row cannot be found.
  return {.event = find_by_key(db, organisation_id, event.idempotency_key).value(),
          .replayed = true};
}

}  // namespace verbix::backend::store
