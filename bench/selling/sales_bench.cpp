// Sales per second through the real verbix-backend, 8 tills selling at once
// over keep-alive connections, against the bare durable rate of SQLite writing
// the same rows: one transaction per sale, WAL, synchronous=FULL, on the same
// disk, in the same run. Target: the backend reaches at least half the bare rate.
//
//   bench_selling_backend <verbix-backend> <work folder> [sales per till]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "backend_child.h"
#include "http/asio.h"
#include "seed/demo.h"
#include "store/db.h"
#include "store/migrations.h"
#include "store/sessions.h"
#include "store/shift_repository.h"

namespace fs = std::filesystem;
using namespace verbix::backend;
using verbix::json;
using Steady = std::chrono::steady_clock;
using verbix::bench::Backend;
using verbix::bench::kill_backend;
using verbix::bench::start_backend;

namespace {

// Also sets how many registers, shifts and sessions prepare makes, and so which bench-N tokens
// exist.
constexpr int kTills = 8;

// What prepare collected for both sides of the comparison. registers and shifts are indexed by
// till from 0, and prices[i] belongs to products[i]. Nothing changes it after prepare, so the till
// threads read it without a lock.
struct Shop {
  std::int64_t organisation = 0;
  std::int64_t branch = 0;
  std::vector<std::int64_t> registers;
  std::vector<std::int64_t> shifts;
  std::vector<std::int64_t> products;  // three flowers with their price
  std::vector<std::int64_t> prices;
};

// The query must name its column n. No row gives 0, which prepare takes to mean that there is no
// such register.
std::int64_t scalar(store::Db& db, const std::string& sql) {
  return db.query(sql).first([](store::Row row) { return row.get<std::int64_t>("n"); }).value_or(0);
}

// The demo shop with eight tills signed in ("bench-1" … "bench-8"), a shift
// open on each, and stock deep enough that no sale runs out.
Shop prepare(const fs::path& file) {
  // main later copies only the main database file, so the copy is complete only if the WAL has
  // been folded in when this connection closes on return.
  store::Db db(file, store::Mode::kWriter);
  if (auto migrated = store::migrate(db, store::shop_migrations()); !migrated) {
    throw std::runtime_error(migrated.error());
  }
  seed::seed_demo(db);
  Shop shop;
  shop.organisation = scalar(db, "SELECT id AS n FROM organisations LIMIT 1");
  shop.branch = scalar(db, "SELECT id AS n FROM branches LIMIT 1");
  auto account = scalar(db, "SELECT id AS n FROM users LIMIT 1");
  auto now = std::chrono::system_clock::now();
  // Groups all the rows below into one commit.
  store::Transaction transaction(db);
  for (int i = 1; i <= kTills; ++i) {
    // Till 1 takes over a register from the demo data if there is one; the others get new ones.
    std::int64_t reg = i == 1 ? scalar(db, "SELECT id AS n FROM registers LIMIT 1") : 0;
    if (reg == 0) {
      db.query("INSERT INTO registers (branch_id, name) VALUES (?1, ?2)")
          .bind_all(shop.branch, "Касса " + std::to_string(i))
          .run();
      reg = db.last_insert_id();
    }
    // Serves as both device key and bearer token. The session row keeps only its hash, while
    // server_rate sends the plain text.
    std::string token = "bench-" + std::to_string(i);
    db.query("INSERT INTO devices (organisation_id, device_key, created_at) VALUES (?1, ?2, ?3)")
        .bind_all(shop.organisation, token, iso8601(now))
        .run();
    // last_insert_id() must still be the device inserted just above, so no insert may come between
    // the two. ?3 fills both account_id and user_id, and the session's 24 hours must outlast the
    // whole run.
    db.query(
          "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
          " register_id, token_hash, created_at, expires_at) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, "
          "?7, ?8)")
        .bind_all(shop.organisation, db.last_insert_id(), account, shop.branch, reg,
                  store::token_hash(token), iso8601(now), iso8601(now + std::chrono::hours(24)))
        .run();
    auto shift = store::open_shift(
        db, {.organisation_id = shop.organisation, .branch_id = shop.branch, .register_id = reg},
        now);
    shop.registers.push_back(reg);
    shop.shifts.push_back(shift.id);
  }
  // bare_rate books one piece as 1000, so this adds 1,000,000 pieces. The third flower, sold three
  // at a time, lasts for about 333,333 sales; a default run makes 3,600 in each file.
  db.exec("UPDATE stock_levels SET qty = qty + 1000000000");
  // Flowers stocked in the tills' own branch: a product only another branch holds sells nothing.
  auto flowers = db.query(
                       "SELECT p.id, p.price FROM products p"
                       " JOIN stock_levels s ON s.product_id = p.id"
                       " JOIN warehouses w ON w.id = s.warehouse_id AND w.branch_id = ?1"
                       " WHERE p.kind = 'sale' ORDER BY p.id LIMIT 3")
                     .bind_all(shop.branch);
  while (flowers.next()) {
    shop.products.push_back(flowers.row().get<std::int64_t>("id"));
    shop.prices.push_back(flowers.row().get<std::int64_t>("price"));
  }
  transaction.commit();
  return shop;
}

// Three flowers, paid partly in cash and partly by card: a typical receipt.
json sale_body(const Shop& shop, const std::string& key, int till) {
  json items = json::array();
  std::int64_t total = 0;
  for (std::size_t i = 0; i < shop.products.size(); ++i) {
    // Quantities are 1, 2 and 3: at prices 100, 200 and 300 the total is 100 + 400 + 900 = 1400.
    std::int64_t qty = static_cast<std::int64_t>(i) + 1;
    items.push_back({{"type", "product"},
                     {"productId", shop.products[i]},
                     {"name", "Цветок"},
                     {"qty", qty},
                     {"price", shop.prices[i]},
                     {"discount", 0},
                     {"currency", "UZS"}});
    total += qty * shop.prices[i];
  }
  // The division rounds down and cash takes the remainder, so the two payments add up exactly:
  // 1400 splits into 466 by card and 934 in cash.
  std::int64_t card = total / 3;
  return {{"clientSaleId", key},
          {"items", items},
          {"total", total},
          {"paymentMethod", "mixed"},
          {"payments",
           {{{"method", "cash"},
             {"methodCode", "cash"},
             {"amount", total - card},
             {"currency", "UZS"},
             {"amountBase", total - card},
             {"exchangeRate", 1}},
            {{"method", "card"},
             {"methodCode", "uzcard"},
             {"amount", card},
             {"currency", "UZS"},
             {"amountBase", card},
             {"exchangeRate", 1}}}},
          {"shiftId", shop.shifts[till]},
          {"sourceClientId", "bench-client-" + std::to_string(till)}};
}

// The rows the backend writes for one sale, written bare: the stored answer,
// the sale, its lines and payments, the stock, the shift and two events.
double bare_rate(const fs::path& file, const Shop& shop, int sales, int round) {
  store::Db db(file, store::Mode::kWriter);  // WAL, synchronous=FULL
  // Built once, before the clock starts, so making the JSON does not count against the bare rate.
  // Only the bound key, till and time differ between sales.
  json body = sale_body(shop, "bare", 0);
  std::string answer = json{{"sale", body}, {"replayed", false}}.dump();
  auto started = Steady::now();
  for (int n = 0; n < sales; ++n) {
    int till = n % kTills;
    // The rounds write to the same file, so the round is part of the key: bare-0-5 and bare-1-5
    // are different sales.
    std::string key = "bare-" + std::to_string(round) + "-" + std::to_string(n);
    std::string now = iso8601(std::chrono::system_clock::now());
    store::Transaction transaction(db);
    db.query(
          "INSERT INTO idempotency (scope, route, key, request, answer, created_at)"
          " VALUES (?1, 'POST /api/sales', ?2, ?3, ?4, ?5)")
        .bind_all(shop.organisation, key, body, answer, now)
        .run();
    // Sale numbers continue from round to round: with 1200 sales each, round 0 ends at 1,001,199
    // and round 1 begins at 1,001,200.
    db.query(
          "INSERT INTO sales (organisation_id, branch_id, register_id, shift_id, number, "
          "client_sale_id,"
          " total, goods_total, delivery_amount, discount, bonus_accrued, currency, payment_method,"
          " sales_channel_id, sales_channel_name, details, created_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, 0, 0, 0, 'UZS', 'mixed', 'store', 'Магазин', "
          "'{}', ?8)")
        .bind_all(shop.organisation, shop.branch, shop.registers[till], shop.shifts[till],
                  1000000 + round * sales + n, key, body["total"].get<std::int64_t>(), now)
        .run();
    // Saved before the inserts below change it; lines, payments and events all refer to this id.
    auto sale = db.last_insert_id();
    for (std::size_t i = 0; i < shop.products.size(); ++i) {
      // Quantity is stored in thousandths but the total is in whole pieces: two flowers at 200
      // give qty 2000 and total 400.
      db.query(
            "INSERT INTO sale_items (sale_id, position, type, product_id, name, category, qty, "
            "price,"
            " discount, total, details) VALUES (?1, ?2, 'product', ?3, 'Цветок', 'Цветы', ?4, ?5, "
            "0, ?6, ?7)")
          .bind_all(sale, i, shop.products[i], (i + 1) * 1000, shop.prices[i],
                    (i + 1) * shop.prices[i], json{{"currency", "UZS"}, {"exchangeRate", 1.0}})
          .run();
      // A product may have stock in several warehouses; MIN limits the update to one of them.
      db.query(
            "UPDATE stock_levels SET qty = qty - ?2 WHERE product_id = ?1 AND warehouse_id ="
            " (SELECT MIN(warehouse_id) FROM stock_levels WHERE product_id = ?1)")
          .bind_all(shop.products[i], (i + 1) * 1000)
          .run();
    }
    for (const json& p : body["payments"]) {
      db.query(
            "INSERT INTO sale_payments (sale_id, position, method, method_code, method_label, "
            "amount,"
            " currency, amount_base, exchange_rate) VALUES (?1, 0, ?2, ?3, '', ?4, 'UZS', ?4, 1)")
          .bind_all(sale, p["method"].get<std::string>(), p["methodCode"].get<std::string>(),
                    p["amount"].get<std::int64_t>())
          .run();
    }
    // The counters go up by 1 whatever the sale's amounts, so the shift totals in the bare file
    // cannot be checked against its sales.
    db.query(
          "UPDATE cash_shifts SET cash = cash + 1, card = card + 1, total = total + 1,"
          " checks = checks + 1 WHERE id = ?1")
        .bind_all(shop.shifts[till])
        .run();
    for (const char* event : {"sale:created", "stock:changed"}) {
      db.query(
            "INSERT INTO events (organisation_id, branch_id, register_id, event, module, "
            "entity_type,"
            " entity_id, payload, source_client_id, created_at)"
            " VALUES (?1, ?2, ?3, ?4, 'sales', 'sale', ?5, ?6, 'bench', ?7)")
          .bind_all(shop.organisation, shop.branch, shop.registers[till], event,
                    std::to_string(sale), json{{"saleId", sale}}, now)
          .run();
    }
    // Inside the timed loop, because with synchronous=FULL each commit waits for the disk, and
    // that wait is the main thing being compared.
    transaction.commit();
  }
  return sales / std::chrono::duration<double>(Steady::now() - started).count();
}

// Refused sales count in both the rate and the latencies, so the figures mean something only
// together with failures. The latencies come back sorted, as percentile needs them.
struct ServerRun {
  double rate = 0;
  std::vector<double> latencies_ms;
  int failures = 0;
};

ServerRun server_rate(std::uint16_t port, const Shop& shop, int per_till, int round) {
  ServerRun run;
  // Each thread appends only to its own inner vector and the outer one never grows, so no lock is
  // needed.
  std::vector<std::vector<double>> latencies(kTills);
  std::atomic<int> failures{0};
  std::vector<std::thread> tills;
  // The clock starts before the threads do, so connecting is part of the measured time.
  auto started = Steady::now();
  for (int till = 0; till < kTills; ++till) {
    // till is copied because the loop goes on changing it. The rest is captured by reference,
    // which holds because the threads are joined before those variables go out of scope.
    tills.emplace_back([&, till] {
      net::io_context io;
      tcp::socket socket(io);
      socket.connect({net::ip::make_address("127.0.0.1"), port});
      socket.set_option(tcp::no_delay(true));
      // Kept for the whole connection: a read may take in bytes beyond the current response, and
      // the next read needs them.
      beast::flat_buffer buffer;
      for (int n = 0; n < per_till; ++n) {
        std::string key =
            "sale-" + std::to_string(round) + "-" + std::to_string(till) + "-" + std::to_string(n);
        // 11 stands for HTTP/1.1, where connections stay open by default, so one socket carries
        // all of a till's sales.
        http::request<http::string_body> request{http::verb::post, "/api/sales", 11};
        request.set(http::field::host, "127.0.0.1");
        // Tills count from 0 here but tokens from 1 in prepare: till 0 sends bench-1.
        request.set(http::field::authorization, "Bearer bench-" + std::to_string(till + 1));
        request.set(http::field::content_type, "application/json");
        request.body() = sale_body(shop, key, till).dump();
        // Sets Content-Length from the body, so it must come after the body is assigned.
        request.prepare_payload();
        // Latency runs from here to the complete response; building the request is left out of it,
        // though not out of the rate.
        auto sent = Steady::now();
        http::write(socket, request);
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        latencies[till].push_back(
            std::chrono::duration<double, std::milli>(Steady::now() - sent).count());
        if (response.result_int() != 200) {
          // The increment returns 0 to exactly one thread, so only the first refusal is printed
          // however many follow.
          if (failures++ == 0) std::cerr << "sale refused: " << response.body() << "\n";
        }
      }
    });
  }
  for (auto& t : tills) t.join();
  // Wall time lasts until the slowest till is done, so the rate covers all tills together rather
  // than averaging their own rates.
  run.rate = kTills * per_till / std::chrono::duration<double>(Steady::now() - started).count();
  for (auto& l : latencies) run.latencies_ms.insert(run.latencies_ms.end(), l.begin(), l.end());
  std::sort(run.latencies_ms.begin(), run.latencies_ms.end());
  run.failures = failures;
  return run;
}

// Needs a sorted, non-empty vector, since size() - 1 wraps around on an empty one. With 3600
// values p = 0.5 picks index 1800, and min keeps p = 1 on the last element.
double percentile(const std::vector<double>& sorted, double p) {
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_selling_backend <verbix-backend> <work folder> [sales per till]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const fs::path dir = argv[2];
  const int per_till = argc > 3 ? std::stoi(argv[3]) : 150;
  const int rounds = 3;
  // Deletes everything already in the work folder, so it must be one that holds nothing else.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path served = dir / "served.sqlite";
  const fs::path bare = dir / "bare.sqlite";
  // Must finish before the copy below, so that both sides start from the same rows.
  Shop shop = prepare(served);
  fs::copy_file(served, bare);  // the same schema and rows on the same disk

  std::cout << "POST /api/sales, " << kTills << " tills × " << per_till << " sales per round, "
            << rounds << " rounds, alternating with bare SQLite (WAL, synchronous=FULL, one"
            << " transaction per sale)\n";
  std::vector<double> bare_rates;
  std::vector<double> server_rates;
  std::vector<double> latencies;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    // The bare run is over and its connection closed before the backend starts, so the two never
    // compete for the disk. Both files keep growing from round to round.
    bare_rates.push_back(bare_rate(bare, shop, kTills * per_till, round));
    Backend backend = start_backend(binary, served);
    ServerRun run = server_rate(backend.port, shop, per_till, round);
    kill_backend(backend);
    server_rates.push_back(run.rate);
    latencies.insert(latencies.end(), run.latencies_ms.begin(), run.latencies_ms.end());
    failures += run.failures;
    std::printf("  round %d: bare %.0f sales/s, backend %.0f sales/s\n", round + 1,
                bare_rates.back(), server_rates.back());
  }
  // Sorting drops the round order, which is no longer needed once each round has been printed.
  // With three rounds index 1 is the median.
  std::sort(bare_rates.begin(), bare_rates.end());
  std::sort(server_rates.begin(), server_rates.end());
  std::sort(latencies.begin(), latencies.end());
  double bare_median = bare_rates[rounds / 2];
  double server_median = server_rates[rounds / 2];

  // Every answered sale is in the file the killed backend left behind.
  store::Db check(served, store::Mode::kReader);
  // Counts every sale in the file, so it can equal the answered ones only if the demo data brings
  // none of its own.
  std::int64_t stored = scalar(check, "SELECT COUNT(*) AS n FROM sales");
  // By default 3 × 8 × 150 = 3600, less the refused ones. The cast comes first so that the product
  // is computed in 64 bits.
  std::int64_t answered = static_cast<std::int64_t>(rounds) * kTills * per_till - failures;

  double ratio = server_median / bare_median;
  std::printf("bare SQLite:  %.0f sales/s (median)\n", bare_median);
  std::printf("backend:      %.0f sales/s (median), latency p50 %.1f ms, p95 %.1f ms\n",
              server_median, percentile(latencies, 0.5), percentile(latencies, 0.95));
  std::printf("ratio:        %.2f of the bare rate (target ≥ 0.50)\n", ratio);
  std::printf("durable:      %lld answered, %lld stored, %d refused\n",
              static_cast<long long>(answered), static_cast<long long>(stored), failures);
  // Speed alone does not pass: one refused sale, or one answered but not stored, fails the run.
  // The exit status is 0 for a pass, 1 for a fail and 2 for wrong usage.
  bool ok = ratio >= 0.5 && failures == 0 && stored == answered;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
