// Shifts and held receipts through real sockets: the open/close round trip
// with its idempotent close, and a parked receipt that reserves its goods until
// it is restored or deleted.
#include <gtest/gtest.h>

#include "server/selling_fixture.h"

namespace verbix::backend::test {
namespace {

// Follows one till through open, repeat, close and repeat, then opens a second shift. Each repeat
// must give the earlier result without a new row or event.
TEST(Shifts, OpenAndCloseRoundTripWithAnIdempotentClose) {
  // The extra step runs after the shop is stocked and adds a session from outside it, used below
  // for the 404 checks.
  Shop shop([](store::Db& db, ShopIds&) {
    insert_session(db, "stranger", std::chrono::system_clock::now() + std::chrono::hours(1));
  });
  // Before any shift exists the answer carries a null shift, not an error.
  EXPECT_EQ(shop.call("GET", "/api/shifts/current").json_body()["shift"], nullptr);

  // clientShiftId is the till's own key for the shift; sending it again marks a repeat.
  json opening = {{"clientShiftId", "local-shift-1"},
                  {"openingCash", 250000},
                  {"openingCashByCurrency", {{"UZS", 250000}, {"USD", 20.5}}},
                  {"sourceClientId", "client-a"}};
  HttpReply opened = shop.call("POST", "/api/shifts/open", opening);
  ASSERT_EQ(opened.status, 200) << opened.body;
  json shift = opened.json_body()["shift"];
  EXPECT_EQ(shift["status"], "open");
  EXPECT_EQ(shift["number"], 1);
  EXPECT_EQ(shift["registerId"], *shop.ids.a.register_id);
  EXPECT_EQ(shift["openingCashByCurrency"]["USD"], 20.5);
  // Stays null until the close fills it in.
  EXPECT_EQ(shift["closingCash"], nullptr);

  // The queue's repeat replays; another key while a shift is open answers that shift.
  HttpReply replayed = shop.call("POST", "/api/shifts/open", opening);
  EXPECT_EQ(replayed.json_body()["replayed"], true);
  EXPECT_EQ(replayed.json_body()["shift"]["id"], shift["id"]);
  HttpReply again = shop.call("POST", "/api/shifts/open", {{"clientShiftId", "local-shift-2"}});
  EXPECT_EQ(again.json_body()["shift"]["id"], shift["id"]);
  // Three open requests with two different keys have left a single row.
  EXPECT_EQ(shop.number("SELECT COUNT(*) AS n FROM cash_shifts"), 1);
  EXPECT_EQ(shop.call("GET", "/api/shifts/current").json_body()["shift"]["id"], shift["id"]);

  // dump() turns the numeric id into plain digits, so id 1 gives /api/shifts/1/close.
  std::string close = "/api/shifts/" + shift["id"].dump() + "/close";
  // Another organisation's till neither sees nor closes this one's shifts.
  EXPECT_EQ(shop.call("POST", close, {{"closingCash", 0}}, "stranger").status, 404);
  EXPECT_EQ(shop.call("GET", "/api/shifts/current?registerId=" + shift["registerId"].dump(),
                      nullptr, "stranger")
                .status,
            404);
  json closing = {{"closingCash", 310000}, {"closingCashByCurrency", {{"UZS", 310000}}}};
  HttpReply closed = shop.call("POST", close, closing);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(closed.json_body()["shift"]["status"], "closed");
  EXPECT_EQ(closed.json_body()["shift"]["closingCash"], 310000);
  EXPECT_NE(closed.json_body()["shift"]["closedAt"], nullptr);
  // Counted after the first close, so that any event from the second one would show up as a
  // difference.
  auto events = shop.server.published().size();

  // Closing again (a queued close arriving twice) answers the closed shift as it is.
  HttpReply twice = shop.call("POST", close, {{"closingCash", 999}});
  ASSERT_EQ(twice.status, 200);
  // The 999 sent this time is ignored: closingCash is still 310000 and closedAt has not moved.
  EXPECT_EQ(twice.json_body()["shift"], closed.json_body()["shift"]);
  EXPECT_EQ(shop.server.published().size(), events);

  // With no open shift, the current one is the last closed.
  EXPECT_EQ(shop.call("GET", "/api/shifts/current").json_body()["shift"]["status"], "closed");
  HttpReply next = shop.call("POST", "/api/shifts/open", {{"clientShiftId", "local-shift-3"}});
  // local-shift-2 opened nothing and used up no number, so this shift is 2, not 3.
  EXPECT_EQ(next.json_body()["shift"]["number"], 2);

  // An unknown number and an unknown text key get the same 404, so text in the id's place is not
  // treated as a malformed request.
  for (const char* path : {"/api/shifts/999999/close", "/api/shifts/local-shift-9/close"}) {
    SCOPED_TRACE(path);
    HttpReply missing = shop.call("POST", path, {{"closingCash", 0}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.json_body()["error"].get<std::string>().find("shift not found"),
              std::string::npos);
  }
}

// The total is the service plus the roses: 6 roses give 30000 + 90000 = 120000. The cast drops any
// fraction of the rose amount.
json held(const Shop& shop, const std::string& key, double roses) {
  return {
      {"id", key},
      {"clientHeldReceiptId", key},
      {"number", "Чек 1"},
      {"items", {line(shop.ids.rose, roses, 15000), line(shop.ids.service, 1, 30000, "service")}},
      {"total", 30000 + static_cast<int>(roses * 15000)},
      {"customerName", "Ирина"},
      {"sourceClientId", "client-a"}};
}

// Works through the 10 roses in stock: 6 are parked, which leaves 4, then all are let go, 5 are
// sold and 2 of the remaining 5 are parked again.
TEST(HeldReceipts, AHeldReceiptReservesItsGoodsUntilRestoredOrDeleted) {
  Shop shop;
  // Only till-b gets a shift, as it makes the sale; till-a parks and restores without opening one
  // here.
  shop.open_shift("till-b");
  // Finds the rose by its sku and reads through the other till, so the reservation has to be
  // visible across the branch. The figure is in whole units, not thousandths.
  auto reserved = [&] {
    HttpReply listed = shop.call("GET", "/api/products?q=10001", nullptr, "till-b");
    return listed.json_body()["products"][0]["reservedStock"];
  };

  HttpReply created = shop.call("POST", "/api/held-receipts", held(shop, "held-receipt-1", 6));
  ASSERT_EQ(created.status, 200) << created.body;
  json receipt = created.json_body()["heldReceipt"];
  // The server gives its own numeric id, although the body sent the till's key as id.
  EXPECT_GT(receipt["id"].get<std::int64_t>(), 0);
  EXPECT_EQ(receipt["status"], "held");
  EXPECT_EQ(receipt["items"].size(), 2u);
  // Only the roses count here; the service line reserves none of them.
  EXPECT_EQ(reserved(), 6);
  EXPECT_EQ(shop.call("POST", "/api/held-receipts", held(shop, "held-receipt-1", 6))
                .json_body()["replayed"],
            true);
  // The replay must not reserve again, which would make this 12.
  EXPECT_EQ(reserved(), 6);

  // Another till cannot sell what the parked receipt holds.
  json five = sale("s-1", {line(shop.ids.rose, 5, 15000)}, {payment("cash", 75000)}, 75000);
  EXPECT_EQ(shop.call("POST", "/api/sales", five, "till-b").status, 409);
  // Nor park more than is left.
  HttpReply too_many = shop.call("POST", "/api/held-receipts", held(shop, "held-receipt-2", 5));
  // A refused receipt must reserve nothing, or the zero expected after the restore below would not
  // hold.
  EXPECT_EQ(too_many.status, 409);
  EXPECT_EQ(too_many.json_body()["code"], "INSUFFICIENT_STOCK");

  // Restoring (by the till's own id or the server id) lets the goods go, once.
  for (const std::string& path : {std::string("/api/held-receipts/held-receipt-1/restore"),
                                  "/api/held-receipts/" + receipt["id"].dump() + "/restore"}) {
    HttpReply restored = shop.call("POST", path, {{"sourceClientId", "client-a"}});
    // The second pass finds the receipt already restored and still answers 200, so a repeated
    // request does no harm.
    ASSERT_EQ(restored.status, 200) << restored.body;
    EXPECT_EQ(restored.json_body()["heldReceipt"]["status"], "restored");
  }
  EXPECT_EQ(reserved(), 0);
  // The same body with the same key s-1 now goes through, so the earlier 409 did not use the key
  // up. 5 roses remain.
  ASSERT_EQ(shop.call("POST", "/api/sales", five, "till-b").status, 200);

  HttpReply second = shop.call("POST", "/api/held-receipts", held(shop, "held-receipt-3", 2));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(reserved(), 2);
  HttpReply deleted =
      shop.call("DELETE", "/api/held-receipts/held-receipt-3", {{"sourceClientId", "client-a"}});
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  // Deleting answers with the receipt marked cancelled, and its 2 roses are free again.
  EXPECT_EQ(deleted.json_body()["heldReceipt"]["status"], "cancelled");
  EXPECT_EQ(reserved(), 0);

  // Events with other names are left out, so just the order of the held-receipt ones is compared.
  std::vector<std::string> names;
  for (const auto& e : shop.server.published()) {
    if (e.name.starts_with("held-receipt:")) names.push_back(e.name);
  }
  // Seven calls give four events: the replayed create, the refused create and the second restore
  // publish none.
  EXPECT_EQ(names, (std::vector<std::string>{"held-receipt:created", "held-receipt:restored",
                                             "held-receipt:created", "held-receipt:cancelled"}));

  // Unlike a repeated restore, a key that was never stored is an error.
  HttpReply missing =
      shop.call("DELETE", "/api/held-receipts/held-receipt-404", {{"sourceClientId", "x"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.json_body()["error"].get<std::string>().find("held receipt not found"),
            std::string::npos);
}

}  // namespace
}  // namespace verbix::backend::test
