// Two backend processes on one store, each answering its own requests, as a
// chain runs them behind a load balancer: a keyed sale sent to both at once is
// one sale, and the branch's event numbers follow the order writes commit in,
// whichever process (or other writer) holds the earlier one.
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include "store/change_log.h"
#include "support/backend_process.h"
#include "support/demo_till.h"
#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;

// Members initialise in the order they are declared, and each one here needs those above it: the
// path needs the folder, the seeding needs the path, the headers need the till. They are destroyed
// in reverse, so the folder goes last.
struct Shop {
  verbix::test::TempDir dir;
  std::filesystem::path file = dir / "shop.sqlite";
  DemoTill till = seed_demo_till(file);
  std::map<std::string, std::string> headers = till.headers();
};

// A product of the demo shop with stock enough for every sale of the test.
json stocked_product(BackendProcess& backend, const Shop& shop) {
  // "роза фридом 60"
  HttpReply found = backend.get(
      "/api/products?q=%D1%80%D0%BE%D0%B7%D0%B0%20%D1%84%D1%80%D0%B8%D0%B4%D0%BE%D0%BC%2060",
      shop.headers);
  EXPECT_EQ(found.status, 200) << found.body;
  return found.json_body()["products"].at(0);
}

// Price, total and cash payment are the same number, so the receipt adds up for a quantity of one.
// For a given product only the client sale id tells one body from another.
std::string sale_body(const std::string& client_sale_id, const json& product) {
  const std::int64_t price = product["price"];
  return json{{"clientSaleId", client_sale_id},
              {"items",
               {{{"type", "product"},
                 {"productId", product["id"]},
                 {"name", product["name"]},
                 {"qty", 1},
                 {"price", price}}}},
              {"total", price},
              {"payments", {{{"method", "cash"}, {"amount", price}, {"currency", "UZS"}}}}}
      .dump();
}

json pull(BackendProcess& backend, const Shop& shop, std::int64_t since) {
  HttpReply page =
      backend.get("/api/pos/sync/pull?since=" + std::to_string(since) + "&limit=100", shop.headers);
  EXPECT_EQ(page.status, 200) << page.body;
  return page.json_body();
}

TEST(TwoProcesses, OneClientSaleIdSentToBothAtOnceIsOneSaleAndBothAnswersCarryIt) {
  Shop shop;
  BackendProcess first(shop.file), second(shop.file);
  // The shift is opened through the first process alone, so the second has to take its sales on
  // what the shared store holds.
  ASSERT_EQ(
      first.request("POST", "/api/shifts/open", shop.headers, R"({"clientShiftId":"s-1"})").status,
      200);
  const json product = stocked_product(first, shop);
  const int stock_before = product["stock"];
  constexpr int kTwins = 6;
  // Each round sells one unit, so with fewer than six in stock the count expected at the end would
  // be negative.
  ASSERT_GE(stock_before, kTwins);

  for (int round = 0; round < kTwins; ++round) {
    SCOPED_TRACE(round);
    const std::string body = sale_body("twin-" + std::to_string(round), product);
    // Each sender arrives and then blocks until the other has arrived too, so the two requests
    // leave together. A latch cannot be reset, hence a new one for each round.
    std::latch ready(2);
    auto send = [&](BackendProcess& backend) {
      ready.arrive_and_wait();
      return backend.request("POST", "/api/sales", shop.headers, body);
    };
    // The async policy is required: a deferred first call would run inside get() and wait at the
    // latch for a second sender that had not started. std::ref keeps std::async from copying the
    // process object.
    auto from_first = std::async(std::launch::async, send, std::ref(first));
    auto from_second = std::async(std::launch::async, send, std::ref(second));
    const HttpReply a = from_first.get(), b = from_second.get();
    ASSERT_EQ(a.status, 200) << a.body;
    ASSERT_EQ(b.status, 200) << b.body;
    EXPECT_EQ(a.json_body()["sale"], b.json_body()["sale"]) << "both carry the one sale";
    // Either process may win the race, so the flags are only required to differ; neither answer is
    // expected to be the original.
    EXPECT_NE(a.json_body()["replayed"], b.json_body()["replayed"]) << "one of them is the replay";
  }

  HttpReply sales = second.get("/api/sales", shop.headers);
  ASSERT_EQ(sales.status, 200);
  // Twelve requests were answered, yet six sales are listed, and the process asked here did not
  // necessarily write them all.
  EXPECT_EQ(sales.json_body()["sales"].size(), static_cast<std::size_t>(kTwins));
  EXPECT_EQ(stocked_product(second, shop)["stock"], stock_before - kTwins)
      << "stock moved once per sale";
}

TEST(TwoProcesses, ACatchUpNeverPassesAnEventWhoseWriterCommitsLater) {
  Shop shop;
  BackendProcess backend(shop.file);
  ASSERT_EQ(backend.request("POST", "/api/shifts/open", shop.headers, R"({"clientShiftId":"s-1"})")
                .status,
            200);
  const json product = stocked_product(backend, shop);
  // Taken after the shift is opened, so whatever that logged lies behind the cursor and only later
  // events count below.
  const std::int64_t cursor = pull(backend, shop, 0)["latestSeq"];

  // Declared outside the block so that, on an early exit, the held transaction goes first. The
  // future's destructor waits for its thread, which could otherwise be waiting on that same
  // transaction.
  std::future<HttpReply> sale;
  {
    // Another writer on the store (a second process, here the test) logs its
    // event first and commits only after the backend has taken a sale.
    store::Db early(store_at(shop.file), store::Mode::kWriter);
    store::Transaction held(early);
    store::append_event(
        early, shop.till.organisation_id,
        {.name = "test:early", .module = "general", .branch_id = shop.till.branch_id}, std::nullopt,
        std::chrono::system_clock::now());
    sale = std::async(std::launch::async, [&] {
      return backend.request("POST", "/api/sales", shop.headers, sale_body("late", product));
    });
    // Without this wait the check below could pass merely because the sale's thread had not
    // reached the store yet.
    await_waiting_writer(shop.file);
    EXPECT_EQ(sale.wait_for(0ms), std::future_status::timeout)
        << "the sale waits for the writer before it";
    const json meanwhile = pull(backend, shop, cursor);
    EXPECT_EQ(meanwhile["events"], json::array()) << "nothing past the cursor is visible yet";
    // The cursor must stay put: a till that moved past the held event here would never ask for it
    // again.
    EXPECT_EQ(meanwhile["lastSeq"], cursor);
    // This has to come before sale.get(), or the test would wait for a sale that is itself waiting
    // for this commit.
    held.commit();
  }
  const HttpReply sold = sale.get();
  ASSERT_EQ(sold.status, 200) << sold.body;

  const json caught_up = pull(backend, shop, cursor);
  const json& events = caught_up["events"];
  // One event is the early writer's; the sale must add at least one more.
  ASSERT_GE(events.size(), 2u) << caught_up;
  EXPECT_EQ(events[0]["event"], "test:early") << "the earlier writer's event comes first";
  // With a cursor of 7 the events must be numbered 8, 9, 10 and so on.
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i]["seq"], cursor + 1 + static_cast<std::int64_t>(i))
        << "no gap: " << caught_up;
  }
  EXPECT_EQ(events.back()["seq"], caught_up["latestSeq"]);
}

}  // namespace
}  // namespace verbix::backend::test
