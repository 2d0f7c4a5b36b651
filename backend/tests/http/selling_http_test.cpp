// The real binary on the demo shop: the seeded catalog is served with its
// drawn photos, a sale goes through, and it is still there after a restart.
#include <gtest/gtest.h>

#include <csignal>

#include "seed/demo.h"
#include "store/migrations.h"
#include "store/sessions.h"
#include "support/backend_process.h"
#include "support/temp_dir.h"

namespace verbix::backend::test {
namespace {

// The demo shop with a till signed in on its register as "demo-till".
void demo_shop(const std::filesystem::path& file) {
  store::Db db(file, store::Mode::kWriter);
  ASSERT_TRUE(store::migrate(db, store::shop_migrations()));
  ASSERT_TRUE(seed::seed_demo(db));
  auto now = std::chrono::system_clock::now();
  db.exec(
      "INSERT INTO devices (organisation_id, device_key, created_at)"
      " SELECT id, 'demo-device', '2026-01-01T00:00:00.000Z' FROM organisations");
  db.query(
        "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
        " register_id, token_hash, created_at, expires_at)"
        " SELECT o.id, d.id, u.id, u.id, b.id, r.id, ?1, ?2, ?3 FROM organisations o"
        " JOIN devices d ON d.organisation_id = o.id JOIN users u ON u.organisation_id = o.id"
        " JOIN branches b ON b.organisation_id = o.id JOIN registers r ON r.branch_id = b.id")
      .bind_all(store::token_hash("demo-till"), iso8601(now), iso8601(now + std::chrono::hours(1)))
      .run();
}

TEST(SellingHttp, TheDemoCatalogSellsAndTheSaleOutlivesARestart) {
  verbix::test::TempDir dir;
  demo_shop(dir / "shop.sqlite");
  const std::map<std::string, std::string> till{{"Authorization", "Bearer demo-till"},
                                                {"Content-Type", "application/json"}};
  json sold;
  {
    BackendProcess backend(dir / "shop.sqlite");
    HttpReply page = backend.get("/api/products?limit=200&sort=name&direction=ascending", till);
    ASSERT_EQ(page.status, 200) << page.body;
    json catalog = page.json_body();
    EXPECT_GE(catalog["total"].get<int>(), 250);
    ASSERT_EQ(catalog["products"].size(), 200u);
    EXPECT_TRUE(
        catalog["products"][0]["imageUrl"].get<std::string>().starts_with("data:image/svg+xml,"));
    EXPECT_EQ(backend.get("/api/payment-methods", till).json_body()["paymentMethods"].size(), 6u);
    EXPECT_GT(backend.get("/api/currency/config", till).json_body()["config"]["usdToUzsRate"], 0);

    HttpReply roses = backend.get(
        "/api/products?q=%D1%80%D0%BE%D0%B7%D0%B0%20%D1%84%D1%80%D0%B8%D0%B4%D0%BE%D0%BC%2060",
        till);  // "роза фридом 60"
    ASSERT_EQ(roses.json_body()["total"], 1) << roses.body;
    json rose = roses.json_body()["products"][0];
    ASSERT_GE(rose["stock"].get<int>(), 2) << "the seeded stock of this rose";

    ASSERT_EQ(
        backend.request("POST", "/api/shifts/open", till, R"({"clientShiftId":"shift-1"})").status,
        200);
    std::int64_t price = rose["price"];
    json body = {{"clientSaleId", "sale-restart"},
                 {"items",
                  {{{"type", "product"},
                    {"productId", rose["id"]},
                    {"name", rose["name"]},
                    {"qty", 2},
                    {"price", price}}}},
                 {"total", 2 * price},
                 {"payments", {{{"method", "cash"}, {"amount", 2 * price}, {"currency", "UZS"}}}}};
    HttpReply sale = backend.request("POST", "/api/sales", till, body.dump());
    ASSERT_EQ(sale.status, 200) << sale.body;
    sold = sale.json_body()["sale"];
    EXPECT_EQ(backend.get("/api/products/lookup?code=" + rose["sku"].get<std::string>(), till)
                  .json_body()["product"]["stock"],
              rose["stock"].get<int>() - 2);
    EXPECT_EQ(backend.stop(SIGTERM), 0);
  }
  BackendProcess restarted(dir / "shop.sqlite");
  HttpReply sales = restarted.get("/api/sales", till);
  ASSERT_EQ(sales.status, 200);
  ASSERT_EQ(sales.json_body()["sales"].size(), 1u);
  EXPECT_EQ(sales.json_body()["sales"][0], sold);
}

}  // namespace
}  // namespace verbix::backend::test
