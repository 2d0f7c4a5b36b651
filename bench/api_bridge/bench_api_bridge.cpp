// 1000 sequential GETs to a keep-alive loopback responder: through the
// command table's api_request versus plain libcurl with one reused handle.
// Target: the command path takes at most 1.2 times as long.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api_bridge/commands.h"
#include "keepalive_responder.h"

namespace {

constexpr int kRequests = 1000;
constexpr double kTarget = 1.2;

verbix::bench::KeepAliveResponder& responder() {
  static verbix::bench::KeepAliveResponder r;
  return r;
}

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double elapsed_ms(const std::function<void()>& block) {
  auto start = std::chrono::steady_clock::now();
  block();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Figures {
  double plain_ms = 0, command_ms = 0, ratio = 0;
};
Figures figures;

// Each iteration times one block of plain libcurl GETs and one block through
// the command table, in alternating order, so that load from elsewhere on the
// machine hits both sides alike; the ratio is the median of the pairs.
void PairedGets(benchmark::State& state) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
  std::string url = responder().url("/api/health/live");
  std::string body;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &body);
  // The same request as the command sends below.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> accept(
      curl_slist_append(nullptr, "accept: application/json"), curl_slist_free_all);
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, accept.get());
  auto plain = [&] {
    for (int i = 0; i < kRequests; ++i) {
      body.clear();
      if (curl_easy_perform(h.get()) != CURLE_OK) state.SkipWithError("curl failed");
    }
  };

  verbix::CommandTable table;
  verbix::api_bridge::register_commands(table);
  verbix::ManagedState managed;
  managed.emplace<verbix::api_bridge::ApiClient>();
  verbix::CommandContext ctx{.state = managed};
  verbix::json args = {{"input",
                        {{"url", responder().url("/api/health/live")},
                         {"headers", {{"Accept", "application/json"}}}}}};
  auto command = [&] {
    for (int i = 0; i < kRequests; ++i) {
      auto r = table.invoke("api_request", args, ctx);
      if (!r || (*r)["status"] != 200) state.SkipWithError("api_request failed");
      benchmark::DoNotOptimize(r);
    }
  };

  plain();  // warm both: connections open, handles pooled
  command();
  std::vector<double> plain_ms, command_ms, ratios;
  bool plain_first = true;
  for (auto _ : state) {
    double p, c;
    if (plain_first) {
      p = elapsed_ms(plain);
      c = elapsed_ms(command);
    } else {
      c = elapsed_ms(command);
      p = elapsed_ms(plain);
    }
    plain_first = !plain_first;
    plain_ms.push_back(p);
    command_ms.push_back(c);
    ratios.push_back(c / p);
  }
  figures = {median(plain_ms), median(command_ms), median(ratios)};
  state.counters["plain_ms"] = figures.plain_ms;
  state.counters["api_request_ms"] = figures.command_ms;
  state.counters["ratio"] = figures.ratio;
}

BENCHMARK(PairedGets)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n%d sequential GETs to a keep-alive loopback server (medians of 21 pairs):\n",
              kRequests);
  std::printf("  plain libcurl, one reused handle: %.2f ms\n", figures.plain_ms);
  std::printf("  api_request via the command table: %.2f ms\n", figures.command_ms);
  std::printf("ratio api_request / plain libcurl: %.3f (target <= %.1f) %s\n", figures.ratio,
              kTarget, figures.ratio <= kTarget ? "MET" : "MISSED");
  return 0;
}
