/*
 * Builds a store file holding the demo shop and one signed-in till, writing the session rows
 * directly instead of going through a sign-in request. The order matters: migrations create the
 * tables, the seed fills them, and the device row must exist before the session insert can join to
 * it.
 */
#include "support/demo_till.h"

#include <sstream>
#include <stdexcept>

#include "core/clock.h"
#include "seed/demo.h"
#include "store/migrations.h"
#include "store/sessions.h"
#include "support/test_store.h"

namespace verbix::backend::test {

DemoTill seed_demo_till(const std::filesystem::path& file) {
  store::Db db(store_at(file), store::Mode::kWriter);
  if (auto migrated = store::migrate(db, store::shop_migrations()); !migrated) {
    throw std::runtime_error("demo till: " + migrated.error());
  }
  std::ostringstream sign_ins;  // the printed staff sign-ins are not needed here
  if (!seed::seed_demo(db, sign_ins)) throw std::runtime_error("demo till: no demo shop seeded");
  auto now = std::chrono::system_clock::now();
  // INSERT ... SELECT adds one device for each organisation found, so the seeded id need not be
  // known here.
  db.exec(
      "INSERT INTO devices (organisation_id, device_key, created_at)"
      " SELECT id, 'demo-device', '2026-01-01T00:00:00.000Z' FROM organisations");
  // The joins pair the owner with registers of the organisation's branches; the ordering and LIMIT
  // 1 keep only the lowest branch id and, within it, the lowest register id. The row holds the
  // token's hash, while requests carry the plain token.
  db.query(
        "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
        " register_id, token_hash, created_at, expires_at)"
        " SELECT o.id, d.id, u.id, u.id, b.id, r.id, ?1, ?2, ?3 FROM organisations o"
        " JOIN devices d ON d.organisation_id = o.id JOIN users u ON u.organisation_id = o.id"
        " JOIN branches b ON b.organisation_id = o.id JOIN registers r ON r.branch_id = b.id"
        " WHERE u.role = 'owner' ORDER BY b.id, r.id LIMIT 1")
      .bind_all(store::token_hash(kDemoTillToken), iso8601(now),
                iso8601(now + std::chrono::hours(1)))
      .run();
  return db.query("SELECT organisation_id, branch_id FROM pos_sessions")
      .first([](store::Row row) {
        return DemoTill{.organisation_id = row.get<std::int64_t>("organisation_id"),
                        .branch_id = row.get<std::int64_t>("branch_id")};
      })
      .value();
}

}  // namespace verbix::backend::test
