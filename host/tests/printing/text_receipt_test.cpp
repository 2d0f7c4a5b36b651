/*
 * Checks the complete byte stream built for a text receipt, the order in which bad receipts are
 * refused, and the largest image allowed. Images arrive as base64 with a size in dots, and that
 * size decides how many decoded bytes are used. Refusals are compared by message, so changing the
 * wording or the order of the checks breaks these tests.
 */
#include "core/printing/text_receipt.h"

#include <gtest/gtest.h>

#include "printing/bytes.h"

namespace verbix::printing {
namespace {

using test::ascii;
using test::Bytes;
using test::hex;
using test::operator+;

TEST(TextReceipt, GoldenStreamWithLogoAndQr) {
  TextReceipt r;
  // The three lines differ in weight, size and alignment, so a setting that leaked from one line
  // into the next would show in the stream. The empty line still sends its settings and a line
  // feed.
  r.lines = {{.text = "Gul", .bold = true, .size = LineSize::kLarge, .align = Align::kCenter},
             {.text = ""},
             {.text = "Итого 5€", .size = LineSize::kSmall, .align = Align::kRight}};
  // widthDots 15 prints one byte (8 dots) wide; extra data is ignored.
  r.logo = RasterImageInput{.base64 = "  gP8B \n", .width_dots = 15, .height_dots = 2};
  // "qg==" decodes to the single byte AA, exactly one row of 8 dots.
  r.qr = RasterImageInput{.base64 = "qg==", .width_dots = 8, .height_dots = 1};
  // Order of the stream: printer setup, logo, text lines, reset of the text settings, QR, then
  // feed and cut. The logo's base64 decodes to 80 FF 01, but one byte by two rows takes only 80
  // FF. The euro sign is not in the code page and goes out as a reference.
  const Bytes expected = hex("1B 40 1B 74 11") +
                         hex("1B 61 01  1D 76 30 00 01 00 02 00  80 FF  0A 1B 61 00") +
                         hex("1B 61 01 1B 4D 00 1D 21 11 1B 45 01 1B 47 01") + ascii("Gul\n") +
                         hex("1B 61 00 1B 4D 00 1D 21 00 1B 45 00 1B 47 00  0A") +
                         hex("1B 61 02 1B 4D 01 1D 21 00 1B 45 00 1B 47 00  88 E2 AE A3 AE 20 35") +
                         ascii("&#8364;\n") + hex("1D 21 00 1B 45 00 1B 47 00 1B 4D 00 1B 61 00") +
                         hex("0A  1B 61 01  1D 76 30 00 01 00 01 00  AA  0A 1B 61 00") +
                         hex("0A 0A 0A 0A 1D 56 42 00");
  auto bytes = build_text_receipt(r);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(*bytes, expected);
}

TEST(TextReceipt, RefusalsInOrder) {
  const auto line = [](const char* t) { return PrintLine{.text = t}; };
  // One byte for 8 by 1 dots, an exact fit, so the last case gets past the logo and fails on the
  // QR.
  const RasterImageInput good{.base64 = "AA==", .width_dots = 8, .height_dots = 1};
  struct Case {
    TextReceipt receipt;
    const char* error;
  } cases[] = {
      {{}, "содержимое чека пустое"},
      {{.lines = {line(" "), line("\u00A0\t")}}, "содержимое чека пустое"},
      // The blank content wins over a broken logo.
      {{.lines = {line("")}, .logo = RasterImageInput{.width_dots = 7, .height_dots = 1}},
       "содержимое чека пустое"},
      {{.lines = {line("x")},
        .logo = RasterImageInput{.base64 = "AA==", .width_dots = 7, .height_dots = 1}},
       "некорректный размер изображения чека"},
      {{.lines = {line("x")},
        .logo = RasterImageInput{.base64 = "AA==", .width_dots = 8, .height_dots = 0}},
       "некорректный размер изображения чека"},
      {{.lines = {line("x")},
        .logo = RasterImageInput{.base64 = "", .width_dots = 8 * 4096, .height_dots = 1025}},
       "изображение чека превышает 4 МБ"},
      {{.lines = {line("x")},
        .logo = RasterImageInput{.base64 = "AAA", .width_dots = 8, .height_dots = 1}},
       nullptr},  // decoder message follows the prefix
      {{.lines = {line("x")},
        .logo = RasterImageInput{.base64 = "AA==", .width_dots = 16, .height_dots = 1}},
       "данных изображения меньше заявленного размера"},
      // The logo is checked before the QR.
      {{.lines = {line("x")},
        .logo = RasterImageInput{.base64 = "AA==", .width_dots = 16, .height_dots = 1},
        .qr = RasterImageInput{.width_dots = 1, .height_dots = 1}},
       "данных изображения меньше заявленного размера"},
      {{.lines = {line("x")},
        .logo = good,
        .qr = RasterImageInput{.width_dots = 1, .height_dots = 1}},
       "некорректный размер изображения чека"},
  };
  // A 16-dot row needs two bytes while "AA==" holds one, hence the too-little-data message. The
  // oversized case has empty base64 yet reports the 4 MB limit, which shows that size is checked
  // before the data.
  for (const auto& c : cases) {
    auto r = build_text_receipt(c.receipt);
    // error() may only be read when there is no value, so this has to stop the test.
    ASSERT_FALSE(r.has_value());
    if (c.error != nullptr)
      EXPECT_EQ(r.error(), c.error);
    else
      EXPECT_TRUE(r.error().starts_with("некорректное изображение чека: ")) << r.error();
  }
}

TEST(TextReceipt, ExactlyFourMegabytesIsAccepted) {
  // 4096 bytes per row over 1024 rows: the limit itself.
  std::string zeros((4u << 20) / 3 * 4 + 8, 'A');
  // The text is 5592412 characters, which decode to 4194309 bytes: five more than the 4194304 the
  // image needs. The surplus must be dropped, not counted against the limit.
  auto image = convert_image({.base64 = zeros, .width_dots = 8 * 4096, .height_dots = 1024});
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(image->bits.size(), 4u << 20);
  EXPECT_EQ(image->row_bytes, 4096u);
}

}  // namespace
}  // namespace verbix::printing
