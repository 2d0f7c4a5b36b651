// A shop database from before a schema step that was released after higher-
// numbered ones: the real binary upgrades it at start and serves from it.
#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "store/db.h"
#include "store/migrations.h"
#include "support/backend_process.h"
#include "support/demo_sign_ins.h"
#include "support/temp_dir.h"
#include "support/test_store.h"
#include "support/till.h"

namespace verbix::backend::test {
namespace {

// "customer contacts" came out after the printing steps 400 and 401.
constexpr int kCustomerContacts = 304;

TEST(Upgrade, AShopThatHadThePrintingStepsStartsAndServesItsCustomers) {
  verbix::test::TempDir dir;
  {
    store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kWriter);
    std::vector<store::Migration> before;
    for (const store::Migration& step : store::shop_migrations()) {
      if (step.version != kCustomerContacts) before.push_back(step);
    }
    ASSERT_TRUE(store::migrate(db, before).has_value());
  }

  BackendProcess backend(dir / "shop.sqlite", {"--seed", "demo"});
  PrintedDemo demo = parse_demo_sign_ins(backend.output());
  ASSERT_FALSE(demo.staff.empty()) << backend.output();
  const PrintedStaff& owner = demo.staff.front();
  Till till(backend.port(), "upgrade-device");
  // Signed in, on the demo's first register, unlocked by PIN: a locked till reads no customers.
  till.open(demo.organisation, owner["login"], owner["password"], 1, owner["pin"]);
  ASSERT_FALSE(HasFatalFailure());

  HttpReply clients = till.get("/api/clients");
  ASSERT_EQ(clients.status, 200) << clients.body;
  EXPECT_FALSE(clients.json_body()["clients"].empty()) << clients.body;
  EXPECT_EQ(backend.stop(SIGTERM), 0);

  store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kReader);
  EXPECT_TRUE(db.query("SELECT 1 AS v FROM schema_migrations WHERE version = ?1")
                  .bind_all(kCustomerContacts)
                  .first([](store::Row row) { return row.get<int>("v"); })
                  .has_value());
}

}  // namespace
}  // namespace verbix::backend::test
