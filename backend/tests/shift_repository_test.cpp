// Closing a register's open shift from outside the till (the remote
// "close_shift" command): only that register's shift, once, without a count.
#include "store/shift_repository.h"

#include <gtest/gtest.h>

#include "store/migrations.h"
#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend {
namespace {

TEST(ShiftRepository, CloseOpenShiftClosesOnlyThatRegistersShiftAndOnlyOnce) {
  verbix::test::TempDir dir;
  store::Db db(test::store_at(dir / "shop.sqlite"), store::Mode::kWriter);
  ASSERT_TRUE(store::migrate(db, store::shop_migrations()));
  db.exec("INSERT INTO organisations (id, code, name) VALUES (1, '100001', 'Демо')");
  db.exec("INSERT INTO branches (id, organisation_id, name) VALUES (1, 1, 'Центральный')");
  db.exec(
      "INSERT INTO registers (id, branch_id, name) VALUES (1, 1, 'Касса 1'), (2, 1, 'Касса 2')");
  auto opened_at = std::chrono::system_clock::now() - std::chrono::hours(8);
  auto now = std::chrono::system_clock::now();

  EXPECT_FALSE(store::close_open_shift(db, 1, now)) << "nothing open yet";
  auto first = store::open_shift(
      db, {.organisation_id = 1, .branch_id = 1, .register_id = 1, .opening_cash = 100000},
      opened_at);
  auto other =
      store::open_shift(db, {.organisation_id = 1, .branch_id = 1, .register_id = 2}, opened_at);

  auto closed = store::close_open_shift(db, 1, now);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->id, first.id);
  EXPECT_EQ(closed->status, "closed");
  EXPECT_EQ(closed->closed_at, iso8601(now));
  EXPECT_EQ(closed->closing_cash, std::nullopt) << "nobody counted the drawer";
  EXPECT_EQ(closed->opening_cash, 100000);
  EXPECT_EQ(store::open_shift_of(db, 2)->id, other.id) << "the other register keeps its shift";

  EXPECT_FALSE(store::close_open_shift(db, 1, now + std::chrono::minutes(1)));
  EXPECT_EQ(store::find_shift(db, 1, first.id)->closed_at, iso8601(now)) << "closed once";
  auto next = store::open_shift(db, {.organisation_id = 1, .branch_id = 1, .register_id = 1}, now);
  EXPECT_EQ(next.number, first.number + 1);
}

}  // namespace
}  // namespace verbix::backend
