// The real binary on the demo shop: the seeded catalog is served with its
// drawn photos, a sale goes through, it is still there after a restart, and
// the owner can close the till's shift from afar.
#include <gtest/gtest.h>

#include <csignal>

#include "support/backend_process.h"
#include "support/demo_till.h"
#include "support/temp_dir.h"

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

}  // namespace
}  // namespace verbix::backend::test
