// Receipt settings per branch, the print agents tills run, and the print job queue.
#include "store/schema.h"

namespace verbix::backend::store::schema {
namespace {

// UNIQUE on `branch_id` makes a second layout for a branch fail, so a change has to update the
// existing row. In the same way `device_id` as primary key leaves one agent row per device,
// overwritten by later heartbeats. `print_jobs_queue` lists device and status before `queued_at`,
// so one device's jobs in one status come out of the index already in queue order. `kind` and
// `status` have no CHECK, and `sale_id` has no foreign key, so the database accepts whatever value
// the writing code gives them. `reprint_of_job_id` must name an existing job or be NULL.
constexpr Migration kSteps[] = {
    {400, "receipt settings", R"sql(
-- One receipt layout per branch, kept as the record the tills read.
CREATE TABLE receipt_settings (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER NOT NULL UNIQUE REFERENCES branches(id),
  record TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql"},
    {401, "print agents and print jobs", R"sql(
-- The print agent of a desktop till, as its last heartbeat left it.
CREATE TABLE print_agents (
  device_id INTEGER PRIMARY KEY REFERENCES devices(id),
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER REFERENCES branches(id),
  register_id INTEGER REFERENCES registers(id),
  agent_version TEXT NOT NULL,
  protocol_version INTEGER NOT NULL,
  capabilities TEXT NOT NULL,
  last_heartbeat_at TEXT NOT NULL
);
CREATE INDEX print_agents_organisation ON print_agents(organisation_id);

-- A receipt to print on one device. `queued_at` is when it last entered the
-- queue; the device's agent claims queued jobs in that order.
CREATE TABLE print_jobs (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER REFERENCES branches(id),
  target_device_id INTEGER NOT NULL REFERENCES devices(id),
  target_register_id INTEGER REFERENCES registers(id),
  source_device_id INTEGER REFERENCES devices(id),
  sale_id INTEGER,
  reprint_of_job_id INTEGER REFERENCES print_jobs(id),
  kind TEXT NOT NULL,
  status TEXT NOT NULL,
  attempt_count INTEGER NOT NULL DEFAULT 0,
  max_attempts INTEGER NOT NULL,
  payload TEXT NOT NULL,
  error_code TEXT,
  error TEXT,
  retryable INTEGER,
  uncertain INTEGER,
  created_at TEXT NOT NULL,
  queued_at TEXT,
  claimed_at TEXT,
  started_at TEXT,
  finished_at TEXT,
  updated_at TEXT NOT NULL
);
CREATE INDEX print_jobs_queue ON print_jobs(target_device_id, status, queued_at);
CREATE INDEX print_jobs_status ON print_jobs(organisation_id, status);
CREATE INDEX print_jobs_sale ON print_jobs(organisation_id, sale_id);
CREATE INDEX print_jobs_source ON print_jobs(source_device_id);
)sql"},
};

}  // namespace

// Step 401 does not touch the table of step 400, but both refer to organisations and branches,
// which have to be created by other steps.
std::span<const Migration> printing() {
  return kSteps;
}

}  // namespace verbix::backend::store::schema
