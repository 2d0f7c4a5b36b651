// Sync and realtime: each branch's numbering of the change log, the cursors
// tills report, and the remote commands the back office sends to registers.
#include <string>

#include "store/schema.h"

namespace verbix::backend::store::schema {
namespace {

// Step 200 in three pieces, so the trigger alone is spelled per engine.
constexpr std::string_view kSyncFeed = R"sql(
-- Each branch numbers the events its tills see 1, 2, 3, ... without gaps, so a
-- till reads a gap as a missed event and a number above the latest as a reset
-- server. An event of a branch gets the next number of that branch; an event
-- of the whole organisation gets one in every branch of it. Events for one
-- device only are nudges outside any sequence.
CREATE TABLE sync_feed (
  branch_id INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  event_seq INTEGER NOT NULL REFERENCES events(seq),
  PRIMARY KEY (branch_id, seq)
) WITHOUT ROWID;
CREATE INDEX sync_feed_event ON sync_feed(event_seq);

)sql";
// A client has one cursor row per organisation, so a new report replaces the old one instead of
// adding to it. The index on `pos_commands` finds the pending commands of one session directly.
constexpr std::string_view kSyncRest = R"sql(

-- The last sequence each realtime client reported applying.
CREATE TABLE sync_cursors (
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  client_id TEXT NOT NULL,
  client_type TEXT NOT NULL,
  device_id INTEGER REFERENCES devices(id),
  branch_id INTEGER REFERENCES branches(id),
  last_seq INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (organisation_id, client_id)
) WITHOUT ROWID;

-- A command for the session that held a register when it was issued.
-- status: pending until the till completes it, then done or failed.
CREATE TABLE pos_commands (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  register_id INTEGER NOT NULL REFERENCES registers(id),
  device_id INTEGER REFERENCES devices(id),
  session_id INTEGER REFERENCES pos_sessions(id),
  command TEXT NOT NULL,
  issued_by INTEGER NOT NULL REFERENCES users(id),
  status TEXT NOT NULL DEFAULT 'pending',
  error TEXT,
  created_at TEXT NOT NULL,
  completed_at TEXT
);
CREATE INDEX pos_commands_session ON pos_commands(session_id, status);
)sql";

// The trigger's body, the same on both engines; only its wrapping differs.
constexpr std::string_view kFeedInsert = R"sql(  INSERT INTO sync_feed (branch_id, seq, event_seq)
  SELECT b.id,
         COALESCE((SELECT MAX(f.seq) FROM sync_feed f WHERE f.branch_id = b.id), 0) + 1,
         NEW.seq
  FROM branches b
  WHERE b.organisation_id = NEW.organisation_id AND (NEW.branch_id IS NULL OR b.id = NEW.branch_id);
)sql";
// SQLite runs the trigger once per inserted row. Suppose an organisation has branch 1 with numbers
// up to 7 and branch 2 with none: an event with `branch_id` NULL adds 8 to branch 1 and, through
// COALESCE(NULL, 0) + 1, 1 to branch 2. An event for branch 1 alone would add only the 8. The WHEN
// clause keeps device events out, so they use up no number.
constexpr std::string_view kSqliteTriggerHead = R"sql(
-- Filled in the transaction that logs the event, so the numbers follow the commit order.
CREATE TRIGGER sync_feed_number AFTER INSERT ON events
WHEN NEW.organisation_id IS NOT NULL AND NEW.device_id IS NULL
BEGIN
)sql";
// The shared insert already ends with its own semicolon, so only the closing END is left to add.
constexpr std::string_view kSqliteTriggerTail = R"sql(END;
)sql";
// PostgreSQL triggers call a function, so the insert goes into a plpgsql body. The $$ quoting lets
// that body contain semicolons and must be closed by the tail.
constexpr std::string_view kPostgresTriggerHead = R"sql(
-- Filled in the transaction that logs the event, so the numbers follow the commit order.
CREATE FUNCTION sync_feed_number() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
)sql";
// The result of an AFTER row trigger is ignored, but the function still has to return something,
// hence NULL. The function must exist before CREATE TRIGGER names it.
constexpr std::string_view kPostgresTriggerTail = R"sql(  RETURN NULL;
END
$$;
CREATE TRIGGER sync_feed_number AFTER INSERT ON events FOR EACH ROW
WHEN (NEW.organisation_id IS NOT NULL AND NEW.device_id IS NULL)
EXECUTE FUNCTION sync_feed_number();
)sql";

// The order matters: `sync_feed` comes first because the trigger writes to it, and head, insert
// and tail must join into whole statements with nothing between them.
std::string step(std::string_view head, std::string_view tail) {
  // Each piece is converted because std::string has no + for a string_view operand.
  return std::string(kSyncFeed) + std::string(head) + std::string(kFeedInsert) + std::string(tail) +
         std::string(kSyncRest);
}
// These strings are built at start-up. Objects in one file are initialised from top to bottom, so
// both must stay above `kSteps`, which is initialised from them.
const std::string kSqliteStep200 = step(kSqliteTriggerHead, kSqliteTriggerTail);
const std::string kPostgresStep200 = step(kPostgresTriggerHead, kPostgresTriggerTail);

// The fourth value is the PostgreSQL text of the same step. Both texts create the same tables and
// differ only in how the trigger is written.
const Migration kSteps[] = {
    {200, "branch sequences, sync cursors, remote commands", kSqliteStep200, kPostgresStep200},
};

}  // namespace

// This list is filled during start-up, so it must not be read from a static initialiser in another
// file, whose order relative to this one is not fixed.
std::span<const Migration> sync() {
  return kSteps;
}

}  // namespace verbix::backend::store::schema
