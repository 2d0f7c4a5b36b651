/*
 * Drives the printing commands by name with JSON arguments and compares the result with what a
 * fake spooler or a loopback listener received. The fixture looks a command up in a table and
 * passes it a context with the data folder and the installed print devices. Failures take two
 * forms: malformed arguments fail the call with an error naming the key, while well-formed but
 * unprintable content gives a successful call whose value has ok false and method validation. Both
 * come before delivery, so neither may leave a receipt-fallback folder.
 */
#include "core/printing/commands.h"

#include <gtest/gtest.h>

#include "core/printing/send_to_printer.h"
#include "printing/bytes.h"
#include "printing/fake_spooler.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace verbix::printing {
namespace {

using test::Bytes;
using test::hex;
using test::operator+;

// Member order matters: ctx is initialised from data and state, so both must be declared above it.
// gtest builds a new fixture for each test, so recorded jobs and installed devices do not carry
// over.
struct PrintCommands : ::testing::Test {
  CommandTable table;
  ManagedState state;
  test::TempDir data;
  std::shared_ptr<test::FakeSpooler> spooler = std::make_shared<test::FakeSpooler>();
  test::RecordingListener printer;
  CommandContext ctx{.data_dir = data.path(), .state = state};

  void SetUp() override {
    register_commands(table);
    // The fixture keeps its own pointer to the same FakeSpooler, so a test can still set the
    // printer list or read the recorded jobs after the devices are installed.
    state.install(std::make_shared<PrintDevices>(spooler, std::chrono::seconds(10)));
  }
  CommandResult call(std::string_view name, const json& args) {
    return table.invoke(name, args, ctx);
  }
  // Aims a job at the loopback listener. The input is taken by value, so the caller's JSON stays
  // without a network target.
  json to_printer(json input) {
    input["host"] = "127.0.0.1";
    input["port"] = printer.port();
    return input;
  }
};

// The names are compared as a vector, so a new command must be added here at the position where it
// is registered, not just anywhere.
TEST_F(PrintCommands, RegisteredInContractOrder) {
  std::vector<std::string> names;
  for (const auto& c : table.commands()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"printers_list", "receipt_print_escpos",
                                             "receipt_print_text", "receipt_print_raster",
                                             "label_print_raster", "receipt_raster_width"}));
}

TEST_F(PrintCommands, RasterWidthByPaper) {
  // The step is at 80 mm: 79 still gives 384 dots and 80 gives 576. Zero is accepted as narrow
  // paper, while a missing or negative width fails the call.
  for (auto [mm, dots] : {std::pair{0, 384}, {58, 384}, {79, 384}, {80, 576}, {100, 576}})
    EXPECT_EQ(call("receipt_raster_width", {{"paperWidthMm", mm}}).value(), dots) << mm;
  EXPECT_FALSE(call("receipt_raster_width", json::object()).has_value());
  EXPECT_FALSE(call("receipt_raster_width", {{"paperWidthMm", -1}}).has_value());
}

TEST_F(PrintCommands, RasterPixelsFromAttachmentOrJsonGiveTheSameStream) {
  // 10 x 2: a black first row, a transparent second row.
  Bytes rgba;
  for (int i = 0; i < 10; ++i) rgba = rgba + Bytes{0, 0, 0, 255};
  for (int i = 0; i < 10; ++i) rgba = rgba + Bytes{0, 0, 0, 0};
  // Ten dots need two bytes per row, so the raster header carries 02 00 for the width in bytes and
  // 02 00 for the rows, low byte first. The black row becomes FF C0, ten set bits and six of
  // padding. The transparent row becomes 00 00 although its colour values are also zero, so alpha
  // decides here.
  const Bytes stream =
      hex("1B 40 1B 61 01 1D 76 30 00 02 00 02 00  FF C0 00 00  0A 0A 0A 1D 56 42 00");
  const json base = to_printer({{"width", 10}, {"height", 2}});

  json with_list = base;
  with_list["pixels"] = rgba;
  EXPECT_EQ(call("receipt_print_raster", {{"input", with_list}}).value(),
            (json{{"ok", true}, {"method", "network"}, {"bytes", stream.size()}}));
  // The second call has no pixels key, so its image can only come from the attachment.
  ctx.attachment = rgba;
  EXPECT_EQ(call("receipt_print_raster", {{"input", base}}).value()["ok"], true);
  auto got = printer.wait_for(2);
  // Stops the test before got is indexed if fewer than two jobs arrived.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], test::as_string(stream));
  EXPECT_EQ(got[1], test::as_string(stream));
}

TEST_F(PrintCommands, RasterArgumentErrorsFailTheCall) {
  // Each fragment is searched for inside the error, so text around it may change freely. The
  // values sit just past a limit or leave out one key: 256 is the first number that is no byte,
  // and 70000 is above 65535. The empty pixel lists do not match the 1 x 1 size, yet the key
  // errors are what gets reported.
  const std::pair<json, std::string> cases[] = {
      {{{"width", 1}, {"height", 1}}, "missing required key input.pixels"},
      {{{"pixels", {0, 0, 0, 256}}, {"width", 1}, {"height", 1}},
       "input.pixels must be a list of bytes"},
      {{{"pixels", json::array()}, {"height", 1}}, "missing required key input.width"},
      {{{"pixels", json::array()}, {"width", 1}, {"height", 1}, {"port", 70000}},
       "input.port must be an unsigned 16-bit integer"},
  };
  for (const auto& [input, fragment] : cases) {
    auto r = call("receipt_print_raster", {{"input", input}});
    ASSERT_FALSE(r.has_value()) << input;
    EXPECT_NE(r.error().find(fragment), std::string::npos) << r.error();
  }
  // A label needs its height in millimetres as well, a key the receipt command does not ask for.
  auto label =
      call("label_print_raster",
           {{"input", {{"pixels", json::array()}, {"width", 1}, {"height", 1}, {"widthMm", 58}}}});
  ASSERT_FALSE(label.has_value());
  EXPECT_NE(label.error().find("missing required key input.heightMm"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(data / "receipt-fallback"));
}

TEST_F(PrintCommands, OversizedRasterIsRefusedWithoutPrinting) {
  // Each side fits in 32 unsigned bits, so argument reading accepts it. The area is 1.6e19, and at
  // four bytes per pixel that is 6.4e19, beyond 64 bits, so a plain multiplication would wrap. The
  // refusal has to be a validation outcome even though a reachable printer is given.
  auto r = call(
      "receipt_print_raster",
      {{"input",
        to_printer({{"pixels", json::array()}, {"width", 4000000000u}, {"height", 4000000000u}})}});
  EXPECT_EQ(r.value(), (json{{"ok", false},
                             {"method", "validation"},
                             {"bytes", 0},
                             {"error", "некорректный размер изображения чека"}}));
  EXPECT_FALSE(std::filesystem::exists(data / "receipt-fallback"));
}

TEST_F(PrintCommands, LabelCopiesGoInThePrintCommandAndTheStreamGoesOnce) {
  // The wanted name "tsc" has to find this queue by a partial match that ignores case, and the
  // result reports the queue's full name.
  spooler->list = {{.name = "TSC TE200", .is_default = true}};
  ctx.attachment = {};
  // The size is outside the accepted range on both sides: 10 mm is raised to 20 and 200 mm is
  // lowered to 120, as the SIZE command below shows.
  json input = {{"pixels", {0, 0, 0, 255}}, {"width", 1},  {"height", 1},        {"widthMm", 10},
                {"heightMm", 200},          {"copies", 3}, {"deviceName", "tsc"}};
  auto r = call("label_print_raster", {{"input", input}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["method"], "windows-raw");
  EXPECT_EQ((*r)["deviceName"], "TSC TE200");
  ASSERT_EQ(spooler->jobs.size(), 1u);
  // The copy count travels inside the stream as PRINT 1,3. Passing 3 to the spooler as well would
  // multiply the copies to nine.
  EXPECT_EQ(spooler->jobs[0].copies, 1u);
  // In the label bitmap a zero bit is a printed dot, the reverse of the receipt raster. One black
  // pixel clears the top bit and the seven padding bits stay set, which gives 7F.
  EXPECT_EQ(spooler->jobs[0].bytes,
            "SIZE 20 mm,120 mm\r\nGAP 2 mm,0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nCLS\r\n"
            "BITMAP 0,0,1,1,0,\x7F\r\nPRINT 1,3\r\n");
}

TEST_F(PrintCommands, TextReceiptRefusalIsAValidationOutcome) {
  // A single line of blanks counts as no content at all.
  auto r = call("receipt_print_text", {{"input", to_printer({{"lines", {{{"text", "  "}}}}})}});
  EXPECT_EQ(r.value(), (json{{"ok", false},
                             {"method", "validation"},
                             {"bytes", 0},
                             {"error", "содержимое чека пустое"}}));
  // The text is printable here, so the logo alone causes the refusal: 7 dots is not a whole number
  // of bytes. With no host given, the empty job list shows that the spooler was not tried either.
  r = call("receipt_print_text",
           {{"input",
             {{"lines", {{{"text", "x"}}}},
              {"logo", {{"base64", "AA=="}, {"widthDots", 7}, {"heightDots", 1}}}}}});
  EXPECT_EQ(r.value()["error"], "некорректный размер изображения чека");
  EXPECT_TRUE(spooler->jobs.empty());
  EXPECT_FALSE(std::filesystem::exists(data / "receipt-fallback"));
}

TEST_F(PrintCommands, TextReceiptPrintsEveryLineWithItsFormatting) {
  // An empty line next to a real one is kept and printed as a bare line feed, so callers can use
  // it for spacing.
  json lines = {{{"text", "Gul"}, {"bold", true}, {"size", "large"}, {"align", "center"}},
                {{"text", ""}}};
  auto r = call("receipt_print_text",
                {{"input", to_printer({{"lines", lines}, {"widthMm", 80}, {"copies", 2}})}});
  ASSERT_TRUE(r.has_value()) << r.error();
  // Every line sends its full state of alignment, font, size and bold before its text. That is why
  // the second line switches the first one's large bold style off again. The last group resets the
  // state once more before the feed and the cut.
  const Bytes expected =
      hex("1B 40 1B 74 11  1B 61 01 1B 4D 00 1D 21 11 1B 45 01 1B 47 01  47 75 6C 0A") +
      hex("1B 61 00 1B 4D 00 1D 21 00 1B 45 00 1B 47 00 0A") +
      hex("1D 21 00 1B 45 00 1B 47 00 1B 4D 00 1B 61 00  0A 0A 0A 0A 1D 56 42 00");
  EXPECT_EQ(printer.wait_for(2), std::vector<std::string>(2, test::as_string(expected)));
  // Errors inside a list carry the index, as in input.lines[0].size, so a caller can find the
  // faulty entry.
  const std::pair<json, std::string> bad[] = {
      {{{"lines", {{{"text", "x"}, {"size", "huge"}}}}},
       "input.lines[0].size must be one of small, normal, large"},
      {{{"lines", {{{"bold", true}}}}}, "missing required key input.lines[0].text"},
      {{{"lines", {"x"}}}, "input.lines[0] must be an object"},
      {json::object(), "missing required key input.lines"},
  };
  for (const auto& [input, fragment] : bad) {
    auto e = call("receipt_print_text", {{"input", input}});
    ASSERT_FALSE(e.has_value()) << input;
    EXPECT_NE(e.error().find(fragment), std::string::npos) << e.error();
  }
}

TEST_F(PrintCommands, EscPosReceiptReachesThePrinterAndReadsItsInput) {
  // This local hides the fixture's data folder for the rest of the test. The null branch must read
  // as an absent one, not as a value of the wrong type.
  json data = {{"shopName", "Gul"},
               {"items", {{{"name", "Atirgul"}, {"qty", 3}, {"price", 40000}}}},
               {"total", 120000},
               {"paperWidthMm", 58},
               {"branch", nullptr}};
  auto r = call("receipt_print_escpos", {{"input", to_printer({{"data", data}})}});
  ASSERT_TRUE(r.has_value()) << r.error();
  auto got = printer.wait_for(1);
  ASSERT_EQ(got.size(), 1u);
  // The reported count is the length of the stream the printer received.
  EXPECT_EQ((*r)["bytes"], got[0].size());
  EXPECT_NE(got[0].find("Atirgul x3               120 000\n"), std::string::npos);
  // Types are checked without conversion: the string "12" is not taken as a number, nor "yes" as a
  // boolean.
  const std::pair<json, std::string> bad[] = {
      {json::object(), "missing required key input.data"},
      {{{"data", {{"items", {{{"qty", 1}}}}}}}, "missing required key input.data.items[0].name"},
      {{{"data", {{"total", "12"}}}}, "input.data.total must be a number"},
      {{{"data", {{"qr", "yes"}}}}, "input.data.qr must be a boolean"},
  };
  for (const auto& [input, fragment] : bad) {
    auto e = call("receipt_print_escpos", {{"input", input}});
    ASSERT_FALSE(e.has_value()) << input;
    EXPECT_NE(e.error().find(fragment), std::string::npos) << e.error();
  }
}

TEST_F(PrintCommands, PrintersListFromTheSpooler) {
  // The status passes through as a plain number, so 0x400 appears as 1024 in the JSON.
  spooler->list = {{.name = "XP-80", .status = 0x400}, {.name = "POS-58", .is_default = true}};
  EXPECT_EQ(call("printers_list", json::object()).value(), json::parse(R"([
    {"name":"XP-80","displayName":"XP-80","status":1024,"isDefault":false},
    {"name":"POS-58","displayName":"POS-58","status":0,"isDefault":true}])"));
  // A failing list is an error for this command. Delivery treats the same failure as an empty list
  // and goes on to the fallback.
  spooler->list_error = "очередь печати: server error";
  EXPECT_EQ(call("printers_list", json::object()).error(), "очередь печати: server error");
}

}  // namespace
}  // namespace verbix::printing
