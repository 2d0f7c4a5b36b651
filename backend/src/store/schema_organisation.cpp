// Organisation, branches, registers and staff.
#include "store/schema.h"

namespace verbix::backend::store::schema {
namespace {

// Step 1 predates the version ranges and keeps its number.
constexpr Migration kSteps[] = {
    {1, "organisations, branches, registers, users", R"sql(
CREATE TABLE organisations (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE TABLE branches (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  name TEXT NOT NULL,
  address TEXT,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX branches_organisation ON branches(organisation_id);
CREATE TABLE registers (
  id INTEGER PRIMARY KEY,
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX registers_branch ON registers(branch_id);
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  login TEXT NOT NULL,
  full_name TEXT NOT NULL,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  UNIQUE (organisation_id, login)
);
)sql"},
    {100, "devices and POS sessions", R"sql(
-- A till as the organisation knows it, found again by the key it signs in with.
CREATE TABLE devices (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  device_key TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  platform TEXT NOT NULL DEFAULT '',
  device_type TEXT NOT NULL DEFAULT '',
  os_name TEXT NOT NULL DEFAULT '',
  app_version TEXT NOT NULL DEFAULT '',
  locked_at TEXT,
  created_at TEXT NOT NULL,
  last_seen_at TEXT,
  UNIQUE (organisation_id, device_key)
);

-- A signed-in device. Only a hash of the bearer token is kept.
CREATE TABLE pos_sessions (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  device_id INTEGER NOT NULL REFERENCES devices(id),
  account_id INTEGER NOT NULL REFERENCES users(id),
  user_id INTEGER REFERENCES users(id),
  branch_id INTEGER REFERENCES branches(id),
  register_id INTEGER REFERENCES registers(id),
  token_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  revoked_at TEXT
);
CREATE INDEX pos_sessions_device ON pos_sessions(device_id);
)sql"},
};

}  // namespace

std::span<const Migration> organisation() {
  return kSteps;
}

}  // namespace verbix::backend::store::schema
