// What the tills report for the owner's attention (control events).
#include "store/schema.h"

namespace verbix::backend::store::schema {
namespace {

// Uniqueness is per organisation, so two organisations may use the same key, while a repeat within
// one is refused by the constraint and must be handled by the insert. Branch, register and user
// may be NULL, but a value given must exist. The index ends in `created_at`, so one organisation's
// latest events can be read from its end without sorting.
constexpr Migration kSteps[] = {
    {500, "control events", R"sql(
-- A cleared receipt or a deleted line, as the till reported it. The till's key
-- makes a repeat of one report one row.
CREATE TABLE control_events (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  event_type TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  branch_id INTEGER REFERENCES branches(id),
  register_id INTEGER REFERENCES registers(id),
  user_id INTEGER REFERENCES users(id),
  details TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (organisation_id, idempotency_key)
);
CREATE INDEX control_events_recent ON control_events(organisation_id, created_at);
)sql"},
};

}  // namespace

// The span views static storage, so it can be kept without copying.
std::span<const Migration> reports() {
  return kSteps;
}

}  // namespace verbix::backend::store::schema
