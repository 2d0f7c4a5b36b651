// The real binary on the demo shop: the seeded catalog is served with its
// drawn photos, a sale goes through, it is still there after a restart, the
// owner can close the till's shift from afar, and the shop moves to another
// store with its sales and its signed-in till.
#include <gtest/gtest.h>

#include <csignal>

#include "support/backend_process.h"
#include "support/demo_till.h"
#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend::test {
namespace {

TEST(SellingHttp, TheDemoCatalogSellsAndTheSaleOutlivesARestart) {
  verbix::test::TempDir dir;
  const auto till = seed_demo_till(dir / "shop.sqlite").headers();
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

  // The owner closes the register's shift from afar; the till then finds it closed.
  const std::string commands = "/api/admin/registers/" + sold["registerId"].dump() + "/commands";
  HttpReply closed = restarted.request("POST", commands, till, R"({"command":"close_shift"})");
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(restarted.get("/api/shifts/current", till).json_body()["shift"]["status"], "closed");
  HttpReply again = restarted.request("POST", commands, till, R"({"command":"close_shift"})");
  EXPECT_EQ(again.status, 409) << again.body;
  EXPECT_EQ(again.json_body()["code"], "SHIFT_NOT_OPEN");
}

const std::map<std::string, std::string> kTill = DemoTill{}.headers();

// A cash or card sale of `qty` of the catalog's product at `index`.
HttpReply sell(BackendProcess& backend, const json& catalog, int index, int qty,
               const std::string& method) {
  const json& product = catalog["products"][index];
  std::int64_t total = qty * product["price"].get<std::int64_t>();
  json body = {{"clientSaleId", "day-" + std::to_string(index)},
               {"items",
                {{{"type", "product"},
                  {"productId", product["id"]},
                  {"name", product["name"]},
                  {"qty", qty},
                  {"price", product["price"]}}}},
               {"total", total},
               {"payments", {{{"method", method}, {"amount", total}, {"currency", "UZS"}}}}};
  return backend.request("POST", "/api/sales", kTill, body.dump());
}

// The shop goes from its store to an SQLite file and back into a new store of
// the engine under test (on a PostgreSQL run: to SQLite and back), and the
// till signed in before the move sells on after it.
TEST(SellingHttp, TheShopMovesToAnotherStoreAndItsTillSellsOn) {
  verbix::test::TempDir dir;
  seed_demo_till(dir / "shop.sqlite");
  const store::Location shop = store_at(dir / "shop.sqlite");
  json catalog;
  json sales;
  {
    BackendProcess backend(dir / "shop.sqlite");
    ASSERT_EQ(
        backend.request("POST", "/api/shifts/open", kTill, R"({"clientShiftId":"day"})").status,
        200);
    catalog =
        backend.get("/api/products?limit=20&sort=name&direction=ascending", kTill).json_body();
    for (int i = 0; i < 4; ++i) {
      HttpReply sale = sell(backend, catalog, i, 1 + i % 2, i % 2 == 0 ? "cash" : "card");
      ASSERT_EQ(sale.status, 200) << sale.body;
    }
    sales = backend.get("/api/sales", kTill).json_body()["sales"];
    ASSERT_EQ(sales.size(), 4u);
    ASSERT_EQ(backend.stop(SIGTERM), 0);
  }

  const std::string moved = (dir / "moved.sqlite").string();
  const store::Location back = store_at(dir / "back.sqlite");
  ExitResult there =
      run_backend_to_exit({"copy-store", shop.target, moved}, std::chrono::seconds(60));
  ASSERT_EQ(there.exit_code, 0) << there.output;
  EXPECT_NE(there.output.find("sales: 4 rows, sums agree"), std::string::npos) << there.output;
  ExitResult home =
      run_backend_to_exit({"copy-store", moved, back.target}, std::chrono::seconds(60));
  ASSERT_EQ(home.exit_code, 0) << home.output;
  // A store that already holds a shop is never written into.
  ExitResult over =
      run_backend_to_exit({"copy-store", moved, shop.target}, std::chrono::seconds(60));
  EXPECT_EQ(over.exit_code, 1) << over.output;
  EXPECT_NE(over.output.find("already holds shop data"), std::string::npos) << over.output;

  BackendProcess moved_backend(dir / "back.sqlite");
  HttpReply listed = moved_backend.get("/api/sales", kTill);
  ASSERT_EQ(listed.status, 200) << listed.body;
  EXPECT_EQ(listed.json_body()["sales"], sales);
  // New rows take ids after the copied ones.
  HttpReply next = sell(moved_backend, catalog, 5, 1, "cash");
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(moved_backend.get("/api/sales", kTill).json_body()["sales"].size(), 5u);
}

}  // namespace
}  // namespace verbix::backend::test
