/*
 * Checks how receipt data becomes printer bytes in two stages: build_receipt_program turns the
 * data into a list of steps, and encode_program turns the steps into ESC/POS for a given column
 * count. The golden tests compare the whole stream for both paper widths. The others look at the
 * text steps alone, which is enough for wrapping, amounts and default values. A change in the
 * layout therefore usually needs the golden bytes and the padded lines updated together.
 */
#include "core/printing/escpos_receipt.h"

#include <gtest/gtest.h>

#include <limits>

#include "printing/bytes.h"

namespace verbix::printing {
namespace {

using test::ascii;
using test::Bytes;
using test::hex;
using test::operator+;

// A failed encoding is reported and gives an empty stream, so the caller's comparison fails
// cleanly instead of reading a missing value.
Bytes encode(const ReceiptData& d) {
  auto bytes = encode_program(build_receipt_program(d), receipt_columns(d.paper_width_mm));
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes{});
}

// The texts of a program, in order.
std::vector<std::string> texts(const ReceiptData& d) {
  std::vector<std::string> out;
  // Other steps are passed over, so separators, feeds and the QR code do not appear in the result.
  // A wrapped text gives one entry per line.
  for (const auto& step : build_receipt_program(d))
    if (const auto* t = std::get_if<op::Text>(&step)) out.push_back(t->text);
  return out;
}

TEST(EscPosReceipt, GoldenStreamOn58mmWithThankYouQr) {
  ReceiptData d;
  d.shop_name = "Gul";
  d.items = {{.name = "Atirgul", .qty = 3, .price = 40000}};
  d.total = 120000;
  d.cashier = "Ali";
  d.date = "01.02.2026";
  d.qr = true;
  d.paper_width_mm = 58;

  // The separator fills the line, 32 dashes on this paper, and sets alignment, bold and size
  // itself.
  const Bytes separator =
      hex("1B 61 00 1B 45 00 1D 21 00") + ascii(std::string(32, '-')) + hex("0A");
  // The total is printed at double width, so it is laid out in 16 columns, not 32: 4 letters, 5
  // blanks and 7 characters of amount. The QR data command has length 15 00, which is 21: 18 bytes
  // of content plus 3 of its own. With no qr_text, the same 18 bytes are printed again as a line
  // under the code.
  const Bytes expected =
      hex("1B 40 1B 74 11  1B 61 01  1B 45 01 1B 47 01  1D 21 11") + ascii("Gul\n") +
      hex("1D 21 00  1B 45 00 1B 47 00  0A") + separator + hex("1B 61 00") +
      ascii("Sana: 01.02.2026\nKassir: Ali\n") + separator +
      // The worked example: 10 characters, 15 blanks, 7 characters of amount.
      hex("1B 61 00  1B 45 00 1B 47 00  1D 21 00") + ascii("Atirgul x3               120 000\n") +
      separator + hex("1B 61 00  1B 45 01 1B 47 01  1D 21 11") + ascii("JAMI     120 000\n") +
      hex("1D 21 00  1B 45 00 1B 47 00") + hex("0A  1B 61 01") +
      hex("1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 31") +
      hex("1D 28 6B 15 00 31 50 30") +
      hex("91 AF A0 E1 A8 A1 AE 20 A7 A0 20 AF AE AA E3 AF AA E3") +
      hex("1D 28 6B 03 00 31 51 30  0A") +
      hex("91 AF A0 E1 A8 A1 AE 20 A7 A0 20 AF AE AA E3 AF AA E3 0A") +
      hex("0A 0A  0A 0A 0A 1D 56 42 00");
  EXPECT_EQ(encode(d), expected);
}

TEST(EscPosReceipt, GoldenStreamOn80mmWithHalfAmountAndUzbekLetter) {
  ReceiptData d;
  // A letter the code page lacks is written as its decimal character reference, here &#1170;,
  // rather than dropped.
  d.shop_name = "Ғунча";  // the first letter is not in code page 866
  d.items = {{.name = "Lola", .qty = 0.5, .price = 3001}};
  d.total = 1500.5;
  d.cashier = "Ali";
  d.date = "02.02.2026";
  d.receipt_number = "7";
  // With its own text the QR code holds just that, giving a length of 2 + 3 = 5, and no line of
  // text follows it.
  d.qr_text = "R7";
  d.qr = true;

  const Bytes separator =
      hex("1B 61 00 1B 45 00 1D 21 00") + ascii(std::string(48, '-')) + hex("0A");
  // Both widths come out full: 9 + 34 + 5 = 48 for the item, and 4 + 15 + 5 = 24 for the total at
  // double width.
  const Bytes expected =
      hex("1B 40 1B 74 11  1B 61 01  1B 45 01 1B 47 01  1D 21 11") + ascii("&#1170;") +
      hex("E3 AD E7 A0 0A") + hex("1D 21 00  1B 45 00 1B 47 00  0A") + separator + hex("1B 61 00") +
      ascii("Chek: #7\nSana: 02.02.2026\nKassir: Ali\n") + separator +
      hex("1B 61 00  1B 45 00 1B 47 00  1D 21 00") +
      ascii("Lola x0.5" + std::string(34, ' ') + "1 501\n") + separator +
      hex("1B 61 00  1B 45 01 1B 47 01  1D 21 11") +
      ascii("JAMI" + std::string(15, ' ') + "1 501\n") + hex("1D 21 00  1B 45 00 1B 47 00") +
      hex("0A  1B 61 01") +
      hex("1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 31") +
      hex("1D 28 6B 05 00 31 50 30") + ascii("R7") + hex("1D 28 6B 03 00 31 51 30  0A") +
      hex("0A 0A  0A 0A 0A 1D 56 42 00");
  EXPECT_EQ(encode(d), expected);
}

TEST(EscPosReceipt, ItemAmountsAndQuantities) {
  // Lines are padded to 48 characters, not bytes, which the Cyrillic default name for a blank one
  // shows: 8 + 39 + 1. An infinite total is ignored and the amount is worked out as 2 x 500.
  struct Case {
    ReceiptItem item;
    std::string line;  // first line, 48 columns
  } cases[] = {
      // 1500.5 rounds away from zero.
      {{.name = "Lola", .qty = 0.5, .price = 3001}, "Lola x0.5" + std::string(34, ' ') + "1 501"},
      // A total of 0 is a total, not a missing one.
      {{.name = "Gift", .qty = 2, .price = 500, .total = 0},
       "Gift x2" + std::string(40, ' ') + "0"},
      {{.name = "Bad", .qty = 2, .price = 500, .total = std::numeric_limits<double>::infinity()},
       "Bad x2" + std::string(37, ' ') + "1 000"},
      {{.name = " \t ", .qty = 1, .price = 7}, "Товар x1" + std::string(39, ' ') + "7"},
  };
  for (const auto& c : cases) {
    ReceiptData d;
    d.items = {c.item};
    auto t = texts(d);
    const auto it = std::find(t.begin(), t.end(), c.line);
    EXPECT_NE(it, t.end()) << c.line;
  }
}

TEST(EscPosReceipt, LongNameWrapsAndOnlyTheFirstLineCarriesTheAmount) {
  ReceiptData d;
  d.paper_width_mm = 58;
  // Wrap width 32 - 6 - 1 = 25.
  d.items = {{.name = "Qizil atirgul Ekvador premium uzun poyali", .qty = 25, .price = 1000}};
  auto program = build_receipt_program(d);
  auto t = texts(d);
  // The first line holds 21 characters, and "premium" would make it 29, over the limit of 25. The
  // quantity is wrapped as part of the name, so it ends up on the last line, while the amount
  // stays on the first.
  const std::vector<std::string> want = {"Qizil atirgul Ekvador" + std::string(5, ' ') + "25 000",
                                         "premium uzun poyali x25"};
  auto first = std::find(t.begin(), t.end(), want[0]);
  ASSERT_NE(first, t.end());
  EXPECT_EQ(*(first + 1), want[1]);
  // The follow-on line gets only a left alignment before it.
  auto bytes = encode(d);
  const Bytes tail = hex("1B 61 00") + ascii("premium uzun poyali x25\n");
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), tail.begin(), tail.end()), bytes.end());
}

TEST(EscPosReceipt, HeaderLinesAndDefaults) {
  ReceiptData d;
  d.shop_name = "  ";
  d.branch = "  ";
  d.register_name = "Kassa 2";
  d.receipt_number = " 00 17 ";
  d.bottom_text = "Rahmat!";
  d.qr_text = "  https://example.test/r/1 ";
  d.qr = true;
  d.total = -2500;
  // A blank shop name gets the default and a blank branch gets no line, but the date and cashier
  // labels are printed even without a value. The receipt number is trimmed at its ends and keeps
  // its inner blank.
  EXPECT_EQ(texts(d), (std::vector<std::string>{
                          "Verbix POS", "Chek: #00 17", "Sana: ", "Kassa: Kassa 2",
                          "Kassir: ", "JAMI" + std::string(14, ' ') + "-2 500", "Rahmat!"}));
  // The QR carries the given text and no thank-you line follows.
  auto program = build_receipt_program(d);
  auto qr = std::find_if(program.begin(), program.end(),
                         [](const PrintOp& s) { return std::holds_alternative<op::Qr>(s); });
  ASSERT_NE(qr, program.end());
  EXPECT_EQ(std::get<op::Qr>(*qr).content, "https://example.test/r/1");
  EXPECT_EQ(receipt_columns(std::nullopt), 48u);
  EXPECT_EQ(receipt_columns(80), 48u);
  // The match is exact: 57 gets the wide layout, unlike the raster width, where sizes below 80
  // count as narrow.
  EXPECT_EQ(receipt_columns(57), 48u);
  EXPECT_EQ(receipt_columns(58), 32u);
}

TEST(EscPosReceipt, LongShopNameWrapsAtHalfWidth) {
  ReceiptData d;
  d.shop_name = "Gullar dunyosi markaziy filiali";
  d.paper_width_mm = 58;
  auto t = texts(d);
  // Double width leaves 16 columns. Adding "markaziy" to the first line would need 23, while the
  // second line fits with exactly 16.
  EXPECT_EQ(t[0], "Gullar dunyosi");
  EXPECT_EQ(t[1], "markaziy filiali");
}

TEST(EscPosReceipt, FeedOfZeroIsOneLineAndOverlongQrIsRefused) {
  // Feed{0} gives one line feed and Feed{3} gives three, four in all.
  auto feed = encode_program({op::Feed{0}, op::Feed{3}}, 48);
  EXPECT_EQ(feed.value(), hex("0A 0A 0A 0A"));
  // The QR command stores its length in two bytes, so 70000 characters cannot be expressed and
  // must be refused, not cut short.
  auto too_long = encode_program({op::Qr{std::string(70000, 'a')}}, 48);
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error(), "QR-код слишком длинный");
}

}  // namespace
}  // namespace verbix::printing
