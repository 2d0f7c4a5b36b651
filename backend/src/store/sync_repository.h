// The branch sequences tills follow (see schema_sync.cpp) and the cursors they
// report. An event's place in a branch's sequence is what tills see as `seq`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "store/change_log.h"
#include "store/db.h"

namespace verbix::backend::store {

// The highest sequence number of a branch; 0 before its first event.
std::int64_t branch_latest_seq(Db& db, std::int64_t branch_id);

// Whether the branch exists in the organisation.
bool branch_in_organisation(Db& db, std::int64_t branch_id, std::int64_t organisation_id);

// Events of a branch numbered above `since`, oldest first, at most `limit`
// (each with `seq` set to its number in the branch), and whether more follow.
struct FeedPage {
  std::vector<StoredEvent> events;
  bool has_more = false;
};
FeedPage branch_events_after(Db& db, std::int64_t branch_id, std::int64_t since, int limit);

// Where logged events (by their place in the whole log) stand in branch sequences.
struct FeedPlace {
  std::int64_t event_seq = 0;
  std::int64_t branch_id = 0;
  std::int64_t seq = 0;
};
// Places of the events first..last of the log, ordered by event then branch.
std::vector<FeedPlace> feed_places(Db& db, std::int64_t first_event_seq,
                                   std::int64_t last_event_seq);

struct SyncCursor {
  std::int64_t organisation_id = 0;
  std::string client_id;
  std::string client_type;
  std::optional<std::int64_t> device_id;
  std::optional<std::int64_t> branch_id;
  std::int64_t last_seq = 0;
};
// One row per (organisation, client id); a later report replaces the earlier one.
void save_cursor(Db& db, const SyncCursor& cursor, TimePoint now);

}  // namespace verbix::backend::store
