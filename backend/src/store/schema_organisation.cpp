// Organisation, branches, registers, staff, devices, sessions and approvals.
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
    {101, "organisation profile, branch and register details, staff rights", R"sql(
ALTER TABLE organisations ADD COLUMN brand_name TEXT NOT NULL DEFAULT '';
ALTER TABLE organisations ADD COLUMN legal_name TEXT NOT NULL DEFAULT '';
ALTER TABLE organisations ADD COLUMN status TEXT NOT NULL DEFAULT 'active';
ALTER TABLE organisations ADD COLUMN subscription_status TEXT NOT NULL DEFAULT 'active';
ALTER TABLE organisations ADD COLUMN timezone TEXT NOT NULL DEFAULT 'Asia/Tashkent';
ALTER TABLE organisations ADD COLUMN currency TEXT NOT NULL DEFAULT 'UZS';
ALTER TABLE organisations ADD COLUMN logo_url TEXT;
ALTER TABLE organisations ADD COLUMN background_url TEXT;
-- The organisation's overrides of the system behaviour switches (a JSON object);
-- whatever is absent takes the default.
ALTER TABLE organisations ADD COLUMN system_behavior TEXT NOT NULL DEFAULT '{}';

ALTER TABLE branches ADD COLUMN city TEXT NOT NULL DEFAULT '';
ALTER TABLE branches ADD COLUMN allow_negative_stock INTEGER NOT NULL DEFAULT 0;

ALTER TABLE registers ADD COLUMN code TEXT NOT NULL DEFAULT '';
ALTER TABLE registers ADD COLUMN photo_url TEXT;
ALTER TABLE registers ADD COLUMN logo_url TEXT;

-- users.role holds the role key ("owner", "admin", "cashier", ...). Passwords
-- and PINs are Argon2id hashes only. `permissions` is the map of permission
-- keys to booleans; `admin_approval_permissions` lists keys that need an
-- administrator's password for this employee besides the map's "approval." keys.
ALTER TABLE users ADD COLUMN pin_hash TEXT;
ALTER TABLE users ADD COLUMN permissions TEXT NOT NULL DEFAULT '{}';
ALTER TABLE users ADD COLUMN admin_approval_permissions TEXT NOT NULL DEFAULT '[]';
ALTER TABLE users ADD COLUMN avatar_url TEXT;

-- The branches an employee may work in (owners may work in all).
CREATE TABLE user_branches (
  user_id INTEGER NOT NULL REFERENCES users(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  PRIMARY KEY (user_id, branch_id)
) WITHOUT ROWID;
CREATE INDEX user_branches_branch ON user_branches(branch_id);
)sql"},
    {102, "register holders, PIN lockout, approval tokens", R"sql(
-- A register is held by at most one session that has not been signed out; the
-- claim checks expiry, this index makes a double claim impossible whatever happens.
CREATE UNIQUE INDEX pos_sessions_register_holder ON pos_sessions(register_id)
  WHERE register_id IS NOT NULL AND revoked_at IS NULL;

-- Wrong PINs typed on a device, counted over a sliding window.
ALTER TABLE devices ADD COLUMN pin_locked_until TEXT;
CREATE TABLE pin_failures (
  device_id INTEGER NOT NULL REFERENCES devices(id),
  failed_at TEXT NOT NULL
);
CREATE INDEX pin_failures_device ON pin_failures(device_id, failed_at);

-- An administrator's approval of one protected request of one session. Only a
-- hash of the token is kept; `used_at` makes it single-use.
CREATE TABLE approval_tokens (
  id INTEGER PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES pos_sessions(id),
  token_hash TEXT NOT NULL UNIQUE,
  permissions TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  approved_by INTEGER NOT NULL REFERENCES users(id),
  created_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used_at TEXT
);
CREATE INDEX approval_tokens_expiry ON approval_tokens(expires_at);
)sql"},
    {103, "failure budgets of sign-in checks", R"sql(
-- Wrong passwords and PINs counted per account and per source address
-- (core/failure_budget.h): the time by which each budget has forgiven them all.
CREATE TABLE failure_budgets (
  key TEXT PRIMARY KEY,
  forgiven_at TEXT NOT NULL
);
CREATE INDEX failure_budgets_forgiven ON failure_budgets(forgiven_at);
)sql"},
};

}  // namespace

// The steps build on each other and must run in this order: 101 adds columns to the tables of step
// 1, and 102 indexes pos_sessions and extends devices, both made by 100. A further step goes at
// the end with a higher number, next 104, within the family's range up to 199. Columns added as
// NOT NULL carry a default because SQLite refuses to add them without one; existing rows take that
// value, so organisations from before 101 get UZS and Asia/Tashkent. After 102 an expired session
// still holds its register until revoked_at is set, since an index can't look at the clock.
std::span<const Migration> organisation() {
  // The span points into the constexpr array, which lives as long as the program, so nothing is
  // copied and the caller may keep it. Its length comes from the array, so an added step is
  // included without a count to update.
  return kSteps;
}

}  // namespace verbix::backend::store::schema
