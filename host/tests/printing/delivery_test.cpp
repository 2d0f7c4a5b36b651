/*
 * Checks the delivery chain: a job goes to the network printer if one is given, then to the
 * spooler, and is saved to a file when both fail. Each failed step adds its reason, and the
 * reasons are reported only if nothing printed. The Delivery tests run the whole chain through
 * send_to_printer with a fake spooler. The later tests call the parts directly: the file writer,
 * the fallback transport, the printer choice and the TCP send with its timeout.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "core/printing/fallback_transport.h"
#include "core/printing/network_transport.h"
#include "core/printing/send_to_printer.h"
#include "printing/fake_spooler.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace verbix::printing {
namespace {

using test::FakeSpooler;
using test::RecordingListener;
using test::TempDir;

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so a comparison with real content fails.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The devices are built from spooler, so spooler has to be declared first. Both share one object,
// which lets a test change its list or errors between sends.
struct Delivery : ::testing::Test {
  TempDir data;
  std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
  PrintDevices devices{spooler, std::chrono::seconds(10)};
  // The length is given because the text holds a zero byte, where a plain literal would end: 2
  // command bytes, 7 letters and 2 more bytes make 11.
  const std::string payload = std::string("\x1B@receipt\x00\xFF", 11);

  PrintOutcome send(const PrintTarget& target) {
    return send_to_printer({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()},
                           target, devices, data.path());
  }
  // A missing folder gives an empty result, as directory_iterator would throw on it. Directory
  // order is unspecified, so the paths are sorted, which puts a job's .bin ahead of its .txt.
  std::vector<std::filesystem::path> fallback_files() {
    std::vector<std::filesystem::path> out;
    if (std::filesystem::exists(data / "receipt-fallback"))
      for (const auto& e : std::filesystem::directory_iterator(data / "receipt-fallback"))
        out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Delivery, NetworkPrinterGetsOneConnectionPerClampedCopy) {
  // Copies are held between 1 and 10: a missing count and 0 both print once, and 25 becomes 10.
  const std::pair<std::optional<std::uint32_t>, std::size_t> cases[] = {
      {std::nullopt, 1}, {0, 1}, {3, 3}, {25, 10}};
  for (const auto& [copies, connections] : cases) {
    // A new listener for each case keeps the connections of one case out of the next.
    RecordingListener printer;
    auto outcome = send({.host = "127.0.0.1", .port = printer.port(), .copies = copies});
    // The count stays 11 however many copies go out, because it describes the stream and not the
    // traffic.
    EXPECT_EQ(to_json(outcome), (json{{"ok", true}, {"method", "network"}, {"bytes", 11}}));
    auto got = printer.wait_for(connections);
    EXPECT_EQ(got, std::vector<std::string>(connections, payload));
  }
  EXPECT_TRUE(spooler->jobs.empty());
  EXPECT_TRUE(fallback_files().empty());
}

TEST_F(Delivery, UnreachableNetworkPrinterFallsToTheDefaultSpoolerPrinter) {
  // The default printer is listed second, so taking the first entry would fail the test.
  spooler->list = {{.name = "XP-80"}, {.name = "POS-58", .is_default = true}};
  // Nothing listens on this port, so the connection is refused at once instead of running into a
  // timeout.
  const std::uint16_t dead = test::unused_port();
  auto outcome = send({.host = "127.0.0.1", .port = dead, .copies = 2});
  // The network error is not reported once the spooler printed.
  EXPECT_EQ(
      to_json(outcome),
      (json{{"ok", true}, {"method", "windows-raw"}, {"deviceName", "POS-58"}, {"bytes", 11}}));
  ASSERT_EQ(spooler->jobs.size(), 1u);
  EXPECT_EQ(spooler->jobs[0].printer, "POS-58");
  EXPECT_EQ(spooler->jobs[0].bytes, payload);
  // The spooler gets one job with a copy count, whereas the network route opens a connection per
  // copy.
  EXPECT_EQ(spooler->jobs[0].copies, 2u);
}

TEST_F(Delivery, EverythingFailsSoTheJobIsSavedWithTheJoinedReasons) {
  spooler->list = {{.name = "XP-80", .is_default = true}};
  spooler->print_error = "printer is offline";
  const std::uint16_t dead = test::unused_port();
  auto outcome = send({.host = "127.0.0.1", .port = dead});
  // The reasons stand in the order the routes were tried, joined by " | ". The fake spooler itself
  // puts "XP-80: " before its error, and the delivery adds the words in front of that.
  const std::string error = "сетевой принтер 127.0.0.1:" + std::to_string(dead) +
                            ": Connection refused | очередь печати: XP-80: printer is offline";
  auto files = fallback_files();
  // One failed job leaves two files with the same stem: the untouched stream as .bin and the
  // readable reason as .txt.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].extension(), ".bin");
  EXPECT_EQ(files[1].extension(), ".txt");
  EXPECT_EQ(files[0].stem(), files[1].stem());
  EXPECT_TRUE(files[0].filename().string().starts_with("receipt-"));
  EXPECT_EQ(read_file(files[0]), payload);
  EXPECT_EQ(read_file(files[1]), "Не напечатано: " + error + "\n");
  // The path in the outcome is that of the .bin file, the one that holds the printable stream.
  EXPECT_EQ(to_json(outcome), (json{{"ok", false},
                                    {"method", "fallback-log"},
                                    {"fallbackPath", files[0].string()},
                                    {"bytes", 11},
                                    {"error", error}}));
}

TEST_F(Delivery, NoTargetAndNoPrintersSaysSoInTheFallback) {
  // A list without a default printer ends like an empty one: an only printer is not picked just
  // because it is there.
  for (auto list : {std::vector<PrinterInfo>{}, std::vector<PrinterInfo>{{.name = "XP-80"}}}) {
    spooler->list = list;
    auto outcome = send({});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.method, "fallback-log");
    EXPECT_EQ(outcome.error, "в системе не найдено ни одного принтера");
    EXPECT_EQ(outcome.bytes, 11u);
    ASSERT_TRUE(outcome.fallback_path);
    EXPECT_TRUE(std::filesystem::exists(*outcome.fallback_path));
  }
  // A failing list counts as an empty one; a blank name is no name.
  spooler->list_error = "boom";
  EXPECT_EQ(send({.device_name = " "}).error, "в системе не найдено ни одного принтера");
  // Three sends, two in the loop and one with the blank name, each saved a .bin and a .txt.
  EXPECT_EQ(fallback_files().size(), 6u);
}

TEST_F(Delivery, UnwritableFallbackFolderStillReportsTheReason) {
  // A plain file takes the folder's name, so the folder cannot be created. The outcome then has no
  // fallbackPath, but it must still carry the printing error and not one about the file.
  std::ofstream(data / "receipt-fallback") << "a file where the folder should be";
  auto outcome = send({});
  EXPECT_EQ(to_json(outcome), (json{{"ok", false},
                                    {"method", "fallback-log"},
                                    {"bytes", 11},
                                    {"error", "в системе не найдено ни одного принтера"}}));
}

TEST(FallbackFile, SameNameTwiceNeverOverwrites) {
  TempDir dir;
  const std::uint8_t a[] = {1, 2, 3}, b[] = {4, 5};
  // The name is given without an extension. A taken name gets -1, then -2, before .bin.
  auto first = write_new_file(dir.path(), "receipt-42", a);
  auto second = write_new_file(dir.path(), "receipt-42", b);
  auto third = write_new_file(dir.path(), "receipt-42", a);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->filename(), "receipt-42.bin");
  EXPECT_EQ(second->filename(), "receipt-42-1.bin");
  EXPECT_EQ(third->filename(), "receipt-42-2.bin");
  // Read back after the later writes, so this also shows that they left the first file alone.
  EXPECT_EQ(read_file(*first), "\x01\x02\x03");
  EXPECT_EQ(read_file(*second), "\x04\x05");
}

TEST(FallbackFile, BurstOfJobsKeepsEveryOne) {
  TempDir dir;
  FallbackTransport fallback(dir / "receipt-fallback");
  const PrintTarget target;
  // A set drops duplicates, so a path used twice would make the final count fall below 20.
  std::set<std::string> paths;
  for (std::uint8_t i = 0; i < 20; ++i) {
    const std::uint8_t bytes[] = {i};
    std::vector<std::string> errors;
    auto outcome = fallback.deliver({bytes, target, 1}, errors);
    ASSERT_TRUE(outcome && outcome->fallback_path);
    // The error list was empty, meaning no route had been tried, so the fallback supplies the
    // general no-target message.
    EXPECT_EQ(outcome->error, kNoTargetError);
    EXPECT_EQ(read_file(*outcome->fallback_path), std::string(1, static_cast<char>(i)));
    paths.insert(*outcome->fallback_path);
  }
  EXPECT_EQ(paths.size(), 20u);
}

TEST(ChoosePrinter, NameMatchingRules) {
  // "XP" occurs in the first two names. The first must win although the second is the default, so
  // the default plays no part once a name is given.
  const std::vector<PrinterInfo> shop = {
      {.name = "XP-80"}, {.name = "EPSON XP-58", .is_default = true}, {.name = "POS-58 (copy 1)"}};
  const std::vector<PrinterInfo> with_exact = {{.name = "POS-58 (copy 1)"}, {.name = "POS-58"}};
  // Shows that ignoring case has to work beyond ASCII letters.
  const std::vector<PrinterInfo> cyrillic = {{.name = "Принтер Чеков"}};
  // The list is held by pointer so that cases can share one. An empty chosen value means no
  // printer: "Zebra" matches nothing in a filled list and must not fall back to the default, or a
  // receipt would come out on the wrong device.
  struct Case {
    const std::vector<PrinterInfo>* list;
    std::optional<std::string> wanted;
    std::optional<std::string> chosen;
  } cases[] = {
      {&shop, "  pos-58 ", "POS-58 (copy 1)"},  // containment
      {&with_exact, "pos-58", "POS-58"},        // exact match wins over earlier containment
      {&shop, "XP", "XP-80"},                   // first containing match in list order
      {&shop, "my epson xp-58 printer", "EPSON XP-58"},  // the name contained in the wanted one
      {&shop, std::nullopt, "EPSON XP-58"},              // no name: the default
      {&shop, "\t", "EPSON XP-58"},
      {&shop, "Zebra", std::nullopt},
      {&cyrillic, "принтер чеков", "Принтер Чеков"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_printer(*c.list, c.wanted), c.chosen) << c.wanted.value_or("<none>");
  // Empty list: the configured name itself, untrimmed; without a name, nothing.
  EXPECT_EQ(choose_printer({}, std::string(" Kitchen ")), " Kitchen ");
  EXPECT_EQ(choose_printer({}, std::nullopt), std::nullopt);
  // Without a name only a printer marked as default will do, even when the list has a single
  // entry.
  EXPECT_EQ(choose_printer({{.name = "XP-80"}}, std::nullopt), std::nullopt);
}

TEST(NetworkSend, ConnectTimesOutWhenThePrinterNeverAnswers) {
  // A loopback listener that never accepts, with its queue filled, drops new
  // connection attempts the way a switched-off printer does.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one, which getsockname reads back below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::uint16_t port = ntohs(addr.sin_port);
  std::vector<int> fillers;
  // Four attempts are more than a backlog of 0 holds. The sockets do not block, since a blocking
  // connect would hang here once the queue is full, and the results are ignored because a pending
  // connect reports an error.
  for (int i = 0; i < 4; ++i) {
    int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(c);
  }
  // Gives the system time to fill the queue before the measured attempt.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::uint8_t bytes[] = {1};
  // The limit of 300 ms keeps the test short, and the error must be the timeout text, not a
  // refusal.
  auto r = send_over_tcp("127.0.0.1", port, bytes, std::chrono::milliseconds(300));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "connection timed out");
  // The fillers stay open until the result is in, since they are what keeps the queue full.
  for (int c : fillers) ::close(c);
  ::close(fd);
}

}  // namespace
}  // namespace verbix::printing
