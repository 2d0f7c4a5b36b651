// A small flower shop behind a real server for the selling tests: one branch
// with a sales warehouse, two tills on two registers ("till-a", "till-b"), a few
// products with stock, two customers (one with a loyalty card), a bonus campaign
// of 3 % for every purchase with a customer, and every route of the shop.
#pragma once

#include <functional>
#include <string>

#include "support/test_server.h"

namespace verbix::backend::test {

struct ShopIds {
  Session a;  // "till-a": register A
  Session b;  // "till-b": register B, same branch
  std::int64_t organisation = 0;
  std::int64_t branch = 0;
  std::int64_t warehouse = 0;
  std::int64_t rose = 0;      // 15 000 a stem, 10 in stock
  std::int64_t tulip = 0;     // 9 000, 20 in stock
  std::int64_t ribbon = 0;    // 2 000 a metre, 50 m in stock
  std::int64_t service = 0;   // bouquet making, 30 000
  std::int64_t customer = 0;  // 8 000 bonuses, no card
  std::int64_t carded = 0;    // 8 000 bonuses, a card holding 6 000
  std::int64_t card = 0;
};

class SellingShop {
 public:
  explicit SellingShop(std::function<void(store::Db&, ShopIds&)> extra = {});

  ShopIds ids;
  TestServer server;

  HttpReply call(const std::string& method, const std::string& path, const json& body = nullptr,
                 const std::string& token = "till-a");
  // A scalar the test reads back from the store: the column "n" of the first row.
  std::int64_t number(const std::string& sql);
  // Thousandths on hand in the sales warehouse.
  std::int64_t stock(std::int64_t product);
  // Opens a shift on the till's register and returns its id.
  std::int64_t open_shift(const std::string& token = "till-a");
};

json line(std::int64_t product, double qty, std::int64_t price,
          const std::string& type = "product");
json payment(const std::string& method, std::int64_t amount, const std::string& code = "");
json sale(const std::string& key, json items, json payments, std::int64_t total,
          json extra = json::object());

}  // namespace verbix::backend::test
