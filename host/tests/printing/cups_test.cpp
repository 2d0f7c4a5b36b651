/*
 * Runs CupsSpooler against a private cupsd whose raw queues point at loopback listeners, so the
 * tests see the bytes a printer would get. Each of these tests starts the server, adds queues,
 * then lists them or sends a job through send_to_printer. Where cupsd is not installed they are
 * skipped. The last test needs no server, as it checks what happens when none can be reached.
 */
#include <gtest/gtest.h>

#include "core/printing/cups_spooler.h"
#include "core/printing/send_to_printer.h"
#include "printing/private_cups.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace verbix::printing {
namespace {

using test::PrivateCups;
using test::RecordingListener;

// GTEST_SKIP returns from the enclosing function, so this belongs in the test body itself, ahead
// of the first PrivateCups. In a helper it would leave only the helper.
#define SKIP_WITHOUT_CUPSD()     \
  if (!PrivateCups::available()) \
  GTEST_SKIP() << "cupsd is not installed (scripts/setup installs package cups)"

// The span only views the string, which must outlive its use. A temporary passed inside a call
// lasts until that call returns.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(CupsSpooler, ListsQueuesWithTheDefaultFlag) {
  SKIP_WITHOUT_CUPSD();
  PrivateCups cups;
  RecordingListener a, b;
  cups.add_raw_queue("XP-80", a.port());
  cups.add_raw_queue("EPSON_XP-58", b.port());
  cups.set_default("EPSON_XP-58");
  // A stopped queue shows as paused.
  ASSERT_EQ(test::run_program({"cupsdisable", "XP-80"}), 0);
  CupsSpooler spooler;
  auto list = spooler.printers();
  ASSERT_TRUE(list.has_value()) << list.error();
  json got = json::array();
  for (const auto& p : *list) got.push_back(to_json(p));
  // The expected order is not the order in which the queues were added.
  EXPECT_EQ(got, json::parse(R"([
    {"name":"EPSON_XP-58","displayName":"EPSON_XP-58","status":0,"isDefault":true},
    {"name":"XP-80","displayName":"XP-80","status":1,"isDefault":false}])"));
}

TEST(CupsSpooler, RawJobsArriveUnchangedOnePerCopyOnTheMatchedQueue) {
  SKIP_WITHOUT_CUPSD();
  PrivateCups cups;
  RecordingListener xp80, xp58;
  cups.add_raw_queue("XP-80", xp80.port());
  cups.add_raw_queue("EPSON_XP-58", xp58.port());
  cups.set_default("EPSON_XP-58");
  test::TempDir data;
  PrintDevices devices(std::make_shared<CupsSpooler>(), std::chrono::seconds(10));
  // After the two command bytes comes each byte value from 0 to 255, 258 bytes in all, so a text
  // filter or a cut at a zero byte would show up.
  std::string payload = "\x1B@";
  for (int i = 0; i < 256; ++i) payload.push_back(static_cast<char>(i));

  // Trimmed and compared ignoring case.
  auto outcome = send_to_printer(bytes_of(payload), {.device_name = " xp-80 ", .copies = 3},
                                 devices, data.path());
  // The method reads windows-raw under CUPS too, since it names the spooler route and not the
  // system. The byte count is for one copy, not for all three.
  EXPECT_EQ(to_json(outcome), (json{{"ok", true},
                                    {"method", "windows-raw"},
                                    {"deviceName", "XP-80"},
                                    {"bytes", payload.size()}}));
  EXPECT_EQ(xp80.wait_for(3), std::vector<std::string>(3, payload));

  // No name: the default queue.
  outcome = send_to_printer(bytes_of(payload), {.copies = 0}, devices, data.path());
  EXPECT_EQ(outcome.device_name, "EPSON_XP-58");
  EXPECT_EQ(xp58.wait_for(1), std::vector<std::string>{payload});
  EXPECT_FALSE(std::filesystem::exists(data / "receipt-fallback"));
}

TEST(CupsSpooler, UnknownQueueFallsBackWithTheSpoolerReason) {
  SKIP_WITHOUT_CUPSD();
  PrivateCups cups;  // no queues at all
  // The server answers with no queues, which is a success with an empty list. The configured name
  // is then tried as it stands, so it appears in the error below.
  auto list = CupsSpooler().printers();
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_TRUE(list->empty());
  test::TempDir data;
  PrintDevices devices(std::make_shared<CupsSpooler>(), std::chrono::seconds(10));
  auto outcome = send_to_printer(bytes_of("x"), {.device_name = "Kitchen"}, devices, data.path());
  EXPECT_EQ(outcome.method, "fallback-log");
  ASSERT_TRUE(outcome.error);
  // Only the prefix is compared, because the rest of the reason comes from the spooler.
  EXPECT_TRUE(outcome.error->starts_with("очередь печати: Kitchen: ")) << *outcome.error;
  EXPECT_TRUE(outcome.fallback_path);
}

TEST(CupsSpooler, NoReachableServerIsAnEmptyList) {
  // The socket path lies in a fresh folder where nothing listens. The client is reset after each
  // change of the variable, so that neither this call nor a later test works with the earlier
  // server.
  test::TempDir dir;
  ::setenv("CUPS_SERVER", (dir / "nobody-listens.sock").c_str(), 1);
  test::reset_cups_client();
  auto list = CupsSpooler().printers();
  ::unsetenv("CUPS_SERVER");
  test::reset_cups_client();
  // Checked only once the environment is restored, because a failing ASSERT leaves the test at
  // once.
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_TRUE(list->empty());
}

}  // namespace
}  // namespace verbix::printing
