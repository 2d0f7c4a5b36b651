// Raster receipts of 576 x 2000 dots: packing against a plain copy of the
// pixels, and the whole receipt_print_raster command to a loopback printer
// with the pixels as the binary attachment against the same pixels as a JSON
// list (parsed from text, as the bridge receives it).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "core/printing/commands.h"
#include "core/printing/cups_spooler.h"
#include "core/printing/raster.h"
#include "core/printing/send_to_printer.h"

namespace {

using verbix::json;

constexpr std::uint32_t kWidth = 576;
constexpr std::uint32_t kHeight = 2000;

// A receipt-like picture: white paper with dark text-ish runs, all opaque.
const std::vector<std::uint8_t>& receipt_pixels() {
  static const std::vector<std::uint8_t> px = [] {
    std::vector<std::uint8_t> v(std::size_t{kWidth} * kHeight * 4, 255);
    std::mt19937 rng(1);
    for (std::size_t i = 0; i < v.size() / 4; ++i)
      if ((i / kWidth) % 24 < 14 && rng() % 3 == 0) {
        const auto g = static_cast<std::uint8_t>(rng() % 120);
        v[i * 4] = v[i * 4 + 1] = v[i * 4 + 2] = g;
      }
    return v;
  }();
  return px;
}

// A network printer on loopback that counts the bytes of each job and says
// when a connection has been read to its end.
class LoopbackPrinter {
 public:
  LoopbackPrinter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackPrinter() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }
  // Waits for the next finished job and returns its size.
  std::size_t next_job() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !jobs_.empty(); });
    const std::size_t n = jobs_.front();
    jobs_.erase(jobs_.begin());
    return n;
  }

 private:
  void serve() {
    std::vector<char> buf(1 << 20);
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::size_t total = 0;
      for (ssize_t n; (n = ::recv(c, buf.data(), buf.size(), 0)) > 0;) total += n;
      ::close(c);
      {
        std::lock_guard lock(mutex_);
        jobs_.push_back(total);
      }
      done_.notify_all();
    }
  }
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::size_t> jobs_;
  std::thread thread_;
};

void BM_CopyPixels(benchmark::State& state) {
  const auto& px = receipt_pixels();
  std::vector<std::uint8_t> dst(px.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), px.data(), px.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPixels)->Unit(benchmark::kMicrosecond);

void BM_PackRaster(benchmark::State& state) {
  const auto& px = receipt_pixels();
  for (auto _ : state) {
    auto packed = verbix::printing::pack_raster(px, kWidth, kHeight);
    benchmark::DoNotOptimize(packed.bits.data());
  }
}
BENCHMARK(BM_PackRaster)->Unit(benchmark::kMicrosecond);

struct CommandRig {
  verbix::CommandTable table;
  verbix::ManagedState state;
  LoopbackPrinter printer;
  verbix::CommandContext ctx{.data_dir = "/nonexistent-bench-dir", .state = state};
  json input = {{"width", kWidth}, {"height", kHeight}, {"host", "127.0.0.1"}};
  CommandRig() {
    verbix::printing::register_commands(table);
    state.emplace<verbix::printing::PrintDevices>(std::make_shared<verbix::printing::CupsSpooler>(),
                                                  verbix::printing::kNetworkTimeout);
    input["port"] = printer.port();
  }
  void expect_network(const verbix::CommandResult& r, benchmark::State& st) {
    if (!r || (*r)["method"] != "network") st.SkipWithError("the job did not reach the printer");
  }
};

// From the bridge handing over the call to the last byte read by the printer.
void BM_CommandAttachment(benchmark::State& state) {
  CommandRig rig;
  const auto& px = receipt_pixels();
  const json args = {{"input", rig.input}};
  for (auto _ : state) {
    rig.ctx.attachment = px;
    auto r = rig.table.invoke("receipt_print_raster", args, rig.ctx);
    benchmark::DoNotOptimize(rig.printer.next_job());
    rig.expect_network(r, state);
  }
}
BENCHMARK(BM_CommandAttachment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandJsonList(benchmark::State& state) {
  CommandRig rig;
  json input = rig.input;
  input["pixels"] = receipt_pixels();
  const std::string text = json{{"input", input}}.dump();
  for (auto _ : state) {
    auto args = json::parse(text);
    auto r = rig.table.invoke("receipt_print_raster", args, rig.ctx);
    benchmark::DoNotOptimize(rig.printer.next_job());
    rig.expect_network(r, state);
  }
}
BENCHMARK(BM_CommandJsonList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
