// Times offline_data_write of a 5 MiB offline document through the command
// table against a bare write + fsync of the same bytes, alternating the two in
// one run, and prints the median of each and their ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/storage/commands.h"
#include "core/storage/document_store.h"
#include "core/storage/json_writer.h"

namespace {

using verbix::json;
using Clock = std::chrono::steady_clock;

// Shaped like the till's offline cache: a catalog and a queue of operations.
json offline_document(std::size_t target_bytes) {
  // The queue stays empty; the products alone bring the document to its size.
  json doc = {{"version", 3}, {"products", json::array()}, {"queue", json::array()}};
  json& products = doc["products"];
  std::size_t approx = 0;
  for (int i = 0; approx < target_bytes; ++i) {
    // Values vary with i so the text is not one repeated record. For i = 50 the name ends in 90
    // см, the price is 20000 and the stock 350 % 300 / 4.0 = 12.5, a fraction the serialiser must
    // print.
    json p = {{"id", std::to_string(100000 + i)},
              {"name", "Роза Эквадор " + std::to_string(i % 90 + 40) + " см"},
              {"price", 15000 + i % 700 * 100},
              {"stock", (i * 7) % 300 / 4.0},
              {"barcode", std::to_string(4780000000000LL + i)},
              {"category", {{"id", std::to_string(i % 40)}, {"name", "Срезанные цветы"}}},
              {"active", i % 11 != 0}};
    // Counts the compact text plus one byte for the comma, and must come before the move empties
    // p. The outer keys are not counted, so the document ends slightly above the target.
    approx += p.dump().size() + 1;
    products.push_back(std::move(p));
  }
  return doc;
}

// CPU time of this thread: on a shared, busy machine the wall time of the
// serialising part swells with other processes, this does not.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Needs at least one value. Takes the upper middle without averaging: index 15 of 31 values, index
// 2 of 4.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The baseline: overwrites one file in place, with no temporary file, rename or folder sync. Any
// failure aborts, so a broken write cannot pass for a fast one.
void bare_write(const std::filesystem::path& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than asked, so the rest is sent again from where it stopped.
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) std::abort();
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) std::abort();
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "bench-storage-data";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 31;
  // Deletes everything in the folder, here and again at the end, so the argument must name one
  // that holds nothing of value.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data");

  const json args = {{"value", offline_document(5u << 20)}};
  // Serialised once, outside the timed part, so the bare write pays for disk work only.
  const std::string bytes = args["value"].dump();

  verbix::CommandTable table;
  verbix::storage::register_commands(table);
  verbix::ManagedState state;
  verbix::CommandContext ctx{
      .data_dir = dir / "data", .config_dir = dir / "config", .state = state};

  // What the page sends over its binary path: the document as JSON text.
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  // For the calls that pass the document as ctx.attachment: the arguments then carry no value.
  const json no_args = json::object();

  std::vector<double> bare, command, command_cpu, serialise, replace, from_page;
  for (int i = 0; i < runs + 2; ++i) {
    // Each round runs all five measurements back to back, and each time stamp ends one and starts
    // the next, so a change in disk load falls on all of them.
    auto t0 = Clock::now();
    bare_write(dir / "bare.json", bytes);
    auto t1 = Clock::now();
    // Thread CPU time leaves out waiting for the disk, so it separates computing from fsync within
    // the wall time t2 - t1.
    const double c0 = cpu_ms();
    if (!table.invoke("offline_data_write", args, ctx)) std::abort();
    const double c1 = cpu_ms();
    auto t2 = Clock::now();
    // The sink only counts bytes and keeps none, so this step times serialising without any file
    // work.
    std::size_t n = 0;
    (void)verbix::storage::write_compact_json(
        args["value"], [&n](std::string_view p) -> std::expected<void, std::string> {
          n += p.size();
          return {};
        });
    auto t3 = Clock::now();
    if (!verbix::storage::write_document(dir / "replace.json", std::string_view(bytes)))
      std::abort();
    auto t4 = Clock::now();
    // Set for this one call and cleared right after, so that the next round's call with a JSON
    // tree does not also carry an attachment. The span points into bytes, which must stay
    // unchanged until the loop ends.
    ctx.attachment = text;
    if (!table.invoke("offline_data_write", no_args, ctx)) std::abort();
    ctx.attachment = {};
    auto t5 = Clock::now();
    if (i < 2) continue;  // warm-up: first file creation and page cache
    bare.push_back(ms(t1 - t0));
    command.push_back(ms(t2 - t1));
    command_cpu.push_back(c1 - c0);
    serialise.push_back(ms(t3 - t2));
    replace.push_back(ms(t4 - t3));
    from_page.push_back(ms(t5 - t4));
  }
  std::filesystem::remove_all(dir);

  // The from-page median p is the one held against the 1.30 target: 13 ms over a bare 10 ms is
  // 1.30x and still counts as met. The result is only printed and does not alter the exit code.
  const double b = median(bare), c = median(command), p = median(from_page);
  std::printf("document: %.2f MiB of compact JSON, %d runs each\n", bytes.size() / 1048576.0, runs);
  std::printf("bare write + fsync:          median %8.2f ms\n", b);
  std::printf("offline_data_write (table):  median %8.2f ms (%.2f ms of it on the CPU)\n", c,
              median(command_cpu));
  // These two were timed as separate steps, so they need not add up to the command's own median.
  std::printf("  of which: serialising alone    %8.2f ms, replace of ready bytes %8.2f ms\n",
              median(serialise), median(replace));
  std::printf("offline_data_write (text from the page): median %8.2f ms\n", p);
  std::printf(
      "ratio, document as text from the page: %.2fx (target: at most 1.30x the bare write) %s\n",
      p / b, p / b <= 1.30 ? "MET" : "NOT MET");
  std::printf("ratio, document as a JSON tree (headless and small callers): %.2fx\n", c / b);
  std::printf("file replace alone (tmp, sync, backup, rename, folder sync): %.2fx the bare write\n",
              median(replace) / b);
  return 0;
}
