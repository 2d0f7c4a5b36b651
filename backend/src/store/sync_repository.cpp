/*
 * Reads the numbered event feed of each branch and stores how far clients have followed it.
 * sync_feed links a branch's own number to an event in the common log: branch_events_after goes
 * from branch numbers to events, feed_places from log positions to branch numbers. The two
 * numberings differ and must not be mixed.
 */
#include "store/sync_repository.h"

namespace verbix::backend::store {

// MAX over no rows is NULL, which COALESCE turns into 0.
std::int64_t branch_latest_seq(Db& db, std::int64_t branch_id) {
  return db.query("SELECT COALESCE(MAX(seq), 0) AS seq FROM sync_feed WHERE branch_id = ?1")
      .bind_all(branch_id)
      .first([](Row row) { return row.get<std::int64_t>("seq"); })
      .value_or(0);
}

bool branch_in_organisation(Db& db, std::int64_t branch_id, std::int64_t organisation_id) {
  return db.query("SELECT 1 AS found FROM branches WHERE id = ?1 AND organisation_id = ?2")
      .bind_all(branch_id, organisation_id)
      .first([](Row) { return true; })
      .value_or(false);
}

FeedPage branch_events_after(Db& db, std::int64_t branch_id, std::int64_t since, int limit) {
  // One row past the page tells whether more follow.
  auto query = db.query(
      "SELECT f.seq AS feed_seq, e.* FROM sync_feed f JOIN events e ON e.seq = f.event_seq"
      " WHERE f.branch_id = ?1 AND f.seq > ?2 ORDER BY f.seq LIMIT ?3");
  // With a limit of 50 this asks for 51 rows; the 51st only sets has_more and is not returned.
  query.bind_all(branch_id, since, limit + 1);
  FeedPage page;
  while (query.next()) {
    if (static_cast<int>(page.events.size()) == limit) {
      page.has_more = true;
      break;
    }
    StoredEvent event = read_event(query.row());
    // Replaces the event's number in the log with its number in the branch, the one that `since`
    // is compared with when the next page is asked for.
    event.seq = query.row().get<std::int64_t>("feed_seq");
    page.events.push_back(std::move(event));
  }
  return page;
}

std::vector<FeedPlace> feed_places(Db& db, std::int64_t first_event_seq,
                                   std::int64_t last_event_seq) {
  // Both ends are included, and an event that stands in several branches gives one place for each.
  auto query = db.query(
      "SELECT event_seq, branch_id, seq FROM sync_feed WHERE event_seq BETWEEN ?1 AND ?2"
      " ORDER BY event_seq, branch_id");
  query.bind_all(first_event_seq, last_event_seq);
  std::vector<FeedPlace> places;
  while (query.next()) {
    Row row = query.row();
    places.push_back({row.get<std::int64_t>("event_seq"), row.get<std::int64_t>("branch_id"),
                      row.get<std::int64_t>("seq")});
  }
  return places;
}

void save_cursor(Db& db, const SyncCursor& cursor, TimePoint now) {
  // last_seq is stored as reported, so a lower value also replaces a higher one.
  db.query(
        "INSERT INTO sync_cursors (organisation_id, client_id, client_type, device_id, branch_id,"
        " last_seq, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
        " ON CONFLICT (organisation_id, client_id) DO UPDATE SET client_type = "
        "excluded.client_type,"
        " device_id = excluded.device_id, branch_id = excluded.branch_id,"
        " last_seq = excluded.last_seq, updated_at = excluded.updated_at")
      .bind_all(cursor.organisation_id, cursor.client_id, cursor.client_type, cursor.device_id,
                cursor.branch_id, cursor.last_seq, iso8601(now))
      .run();
}

}  // namespace verbix::backend::store
