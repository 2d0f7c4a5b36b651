// A sale's latency on one till while 48 connections keep wrong sign-ins in
// flight, against its latency alone, through the real verbix-backend. Each
// sign-in names a login nobody has from one of many loopback addresses, so
// every one costs a full password check and none is throttled away; a client
// told 503 asks again 100 ms later, as a till does. Password
// checks run on their own small pool, never on the writer, so the sale should
// barely notice. Target: the median sale under the flood within 3x of alone.
//
//   bench_sign_in_flood <verbix-backend> <work folder> [sales per phase]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend_child.h"
#include "http/asio.h"
#include "seed/demo.h"
#include "store/db.h"
#include "store/migrations.h"
#include "store/sessions.h"

namespace fs = std::filesystem;
using namespace verbix::backend;
using verbix::json;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kFlood = 48;

struct Shop {
  std::string code;  // the organisation id a till types
  std::int64_t product = 0;
  std::int64_t price = 0;
};

// The demo shop with one till of the owner signed in on the first register
// ("bench-till"), and stock deep enough that no sale runs out.
Shop prepare(const fs::path& file) {
  store::Db db(file, store::Mode::kWriter);
  if (auto migrated = store::migrate(db, store::shop_migrations()); !migrated) {
    throw std::runtime_error(migrated.error());
  }
  std::ostringstream quiet;
  seed::seed_demo(db, quiet);
  auto now = std::chrono::system_clock::now();
  db.exec(
      "INSERT INTO devices (organisation_id, device_key, created_at)"
      " SELECT id, 'bench-device', '2026-01-01T00:00:00.000Z' FROM organisations");
  db.query(
        "INSERT INTO pos_sessions (organisation_id, device_id, account_id, user_id, branch_id,"
        " register_id, token_hash, created_at, expires_at)"
        " SELECT o.id, d.id, u.id, u.id, b.id, r.id, ?1, ?2, ?3 FROM organisations o"
        " JOIN devices d ON d.organisation_id = o.id JOIN users u ON u.organisation_id = o.id"
        " JOIN branches b ON b.organisation_id = o.id JOIN registers r ON r.branch_id = b.id"
        " WHERE u.role = 'owner' ORDER BY b.id, r.id LIMIT 1")
      .bind_all(store::token_hash("bench-till"), iso8601(now), iso8601(now + std::chrono::hours(2)))
      .run();
  db.exec("UPDATE stock_levels SET qty = qty + 1000000000");
  Shop shop;
  shop.code = db.query("SELECT code FROM organisations LIMIT 1")
                  .first([](store::Row row) { return row.get<std::string>("code"); })
                  .value_or("");
  auto flower = db.query(
                      "SELECT p.id, p.price FROM products p"
                      " JOIN stock_levels s ON s.product_id = p.id"
                      " JOIN warehouses w ON w.id = s.warehouse_id AND w.branch_id ="
                      "  (SELECT branch_id FROM pos_sessions LIMIT 1)"
                      " WHERE p.kind = 'sale' ORDER BY p.id LIMIT 1")
                    .first([](store::Row row) {
                      return std::pair{row.get<std::int64_t>("id"), row.get<std::int64_t>("price")};
                    });
  if (!flower) throw std::runtime_error("no flower in stock");
  std::tie(shop.product, shop.price) = *flower;
  return shop;
}

// One keep-alive connection, from `source` when given.
class Connection {
 public:
  Connection(std::uint16_t port, const std::string& source = {}) : socket_(io_) {
    socket_.open(tcp::v4());
    if (!source.empty()) socket_.bind({net::ip::make_address(source), 0});
    socket_.connect({net::ip::make_address("127.0.0.1"), port});
    socket_.set_option(tcp::no_delay(true));
  }
  // The status of a POST.
  int post(const std::string& target, const std::string& body, const std::string& token = {}) {
    http::request<http::string_body> request{http::verb::post, target, 11};
    request.set(http::field::host, "127.0.0.1");
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
    http::write(socket_, request);
    http::response<http::string_body> response;
    http::read(socket_, buffer_, response);
    last_body_ = response.body();
    return response.result_int();
  }
  const std::string& last_body() const { return last_body_; }

 private:
  net::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::string last_body_;
};

json sale_body(const Shop& shop, const std::string& key) {
  return {{"clientSaleId", key},
          {"items",
           {{{"type", "product"},
             {"productId", shop.product},
             {"name", "Цветок"},
             {"qty", 1},
             {"price", shop.price}}}},
          {"total", shop.price},
          {"payments", {{{"method", "cash"}, {"amount", shop.price}, {"currency", "UZS"}}}}};
}

// Milliseconds of each of `count` sales, one after another, sorted.
std::vector<double> sell(std::uint16_t port, const Shop& shop, const std::string& phase,
                         int count) {
  Connection till(port);
  std::vector<double> latencies;
  for (int n = 0; n < count; ++n) {
    auto sent = Steady::now();
    int status = till.post("/api/sales", sale_body(shop, phase + "-" + std::to_string(n)).dump(),
                           "bench-till");
    latencies.push_back(std::chrono::duration<double, std::milli>(Steady::now() - sent).count());
    if (status != 200) throw std::runtime_error("sale refused: " + till.last_body());
  }
  std::sort(latencies.begin(), latencies.end());
  return latencies;
}

double percentile(const std::vector<double>& sorted, double p) {
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_sign_in_flood <verbix-backend> <work folder> [sales per phase]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const fs::path dir = argv[2];
  const int sales = argc > 3 ? std::stoi(argv[3]) : 200;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "shop.sqlite";
  Shop shop = prepare(file);
  verbix::bench::Backend backend = verbix::bench::start_backend(binary, file);
  Connection opener(backend.port);
  if (opener.post("/api/shifts/open", R"({"clientShiftId":"bench-shift"})", "bench-till") != 200) {
    std::cerr << "cannot open the shift: " << opener.last_body() << "\n";
    verbix::bench::kill_backend(backend);
    return 1;
  }

  sell(backend.port, shop, "warm", 20);
  std::vector<double> alone = sell(backend.port, shop, "alone", sales);

  std::atomic<bool> flooding{true};
  std::map<int, std::atomic<long>> answers;
  for (int status : {401, 429, 503}) answers[status] = 0;
  std::atomic<long> other{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < kFlood; ++i) {
    flood.emplace_back([&, i] {
      // Many source addresses, as many clients would be: the per-address
      // budget does not stop this flood within the measurement.
      Connection attacker(backend.port, "127.0.0." + std::to_string(2 + i));
      for (long n = 0; flooding; ++n) {
        json body = {{"orgCode", shop.code},
                     {"login", "flood-" + std::to_string(i) + "-" + std::to_string(n)},
                     {"password", "wrong-password"},
                     {"deviceKey", "flood-device"}};
        int status = attacker.post("/api/pos/auth/login", body.dump());
        // A busy answer comes back at once; asking again without a pause
        // would measure a plain request flood on two cores, not the hashing.
        if (status == 503) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (auto it = answers.find(status); it != answers.end()) {
          ++it->second;
        } else {
          ++other;
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::vector<double> flooded = sell(backend.port, shop, "flooded", sales);
  flooding = false;
  for (auto& t : flood) t.join();
  verbix::bench::kill_backend(backend);

  double ratio = percentile(flooded, 0.5) / percentile(alone, 0.5);
  std::printf("POST /api/sales on one till, %d sales per phase\n", sales);
  std::printf("alone:          p50 %6.2f ms   p95 %6.2f ms\n", percentile(alone, 0.5),
              percentile(alone, 0.95));
  std::printf("during a flood: p50 %6.2f ms   p95 %6.2f ms   (%d wrong sign-ins in flight)\n",
              percentile(flooded, 0.5), percentile(flooded, 0.95), kFlood);
  std::printf("flood answers:  %ld refused (401), %ld busy (503), %ld throttled (429), %ld other\n",
              answers[401].load(), answers[503].load(), answers[429].load(), other.load());
  std::printf("ratio:          %.2f (median during the flood against alone, target <= 3)\n", ratio);
  bool ok = ratio <= 3.0 && other == 0;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
