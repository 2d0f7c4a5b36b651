// The platform's own tables: the answers of keyed writes and the change log.
#include "store/schema.h"

namespace verbix::backend::store::schema {
namespace {

// The idempotency table's primary key covers all three parts, so the same `key` under another
// route or scope is a separate write, and a second insert of the same three fails. Writes without
// a session use scope 0 because a NULL could not be part of this key. AUTOINCREMENT keeps `seq`
// from being handed out again after rows are deleted, so a reader's remembered position stays
// meaningful.
constexpr Migration kSteps[] = {
    {2, "idempotency and event log", R"sql(
-- One row per keyed write: the answer it gave, so a repeat gets the same one.
-- `scope` keeps organisations apart (0 for writes made without a session).
CREATE TABLE idempotency (
  scope INTEGER NOT NULL,
  route TEXT NOT NULL,
  key TEXT NOT NULL,
  request TEXT NOT NULL,
  answer TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (scope, route, key)
) WITHOUT ROWID;

-- Every change, in commit order: feeds the realtime push and the pull endpoint.
CREATE TABLE events (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  organisation_id INTEGER,
  branch_id INTEGER,
  register_id INTEGER,
  device_id INTEGER,
  event TEXT NOT NULL,
  module TEXT NOT NULL,
  entity_type TEXT,
  entity_id TEXT,
  payload TEXT NOT NULL,
  source_client_id TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX events_branch_seq ON events(branch_id, seq);
)sql"},
};

}  // namespace

// The span points into the static array above and stays valid for the life of the program, so
// callers need not copy it.
std::span<const Migration> platform() {
  return kSteps;
}

}  // namespace verbix::backend::store::schema
