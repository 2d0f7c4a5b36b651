#include "core/printing/raster.h"

#include <gtest/gtest.h>

#include <random>

#include "printing/bytes.h"

namespace verbix::printing {
namespace {

using test::ascii;
using test::Bytes;
using test::hex;
using test::operator+;

Bytes pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return {r, g, b, a};
}

// One pixel alone (the per-pixel path) and eight in a row (the whole-byte
// path) must agree.
bool packed_black(const Bytes& rgba, std::uint8_t threshold = kDefaultThreshold) {
  const bool one = pack_raster(rgba, 1, 1, threshold).bits.at(0) == 0x80;
  if (rgba.size() == 4) {
    Bytes eight;
    for (int i = 0; i < 8; ++i) eight = eight + rgba;
    EXPECT_EQ(pack_raster(eight, 8, 1, threshold).bits.at(0), one ? 0xFF : 0x00);
  }
  return one;
}

TEST(PackRaster, AlphaAndThresholdRules) {
  struct Case {
    Bytes px;
    std::uint8_t threshold;
    bool black;
  } cases[] = {
      {pixel(0, 0, 0, 0), 180, false},         // fully transparent: white whatever the colour
      {pixel(0, 0, 0, 64), 180, false},        // alpha 64 still white
      {pixel(0, 0, 0, 65), 180, true},         // alpha 65 and black: black
      {pixel(0, 0, 0, 255), 0, false},         // threshold 0: nothing is black
      {pixel(254, 255, 255, 255), 255, true},  // threshold 255: all but pure white
      {pixel(255, 255, 255, 255), 255, false},
      {pixel(180, 180, 180, 255), 180, false},  // luminance equal to the threshold is white
      {pixel(179, 179, 179, 255), 180, true},
      {pixel(255, 0, 0, 255), 180, true},       // red: 0.299 * 255 = 76.2
      {pixel(0, 255, 0, 255), 180, true},       // green: 149.7
      {pixel(100, 255, 255, 255), 180, false},  // 208.7
      {{}, 255, false},                         // missing pixel reads as white
      {{0, 0, 0}, 180, true},                   // cut short: alpha reads 255
      {{0, 0}, 180, true},                      // blue and alpha read 255: luminance 29.07
  };
  for (const auto& c : cases)
    EXPECT_EQ(packed_black(c.px, c.threshold), c.black)
        << int(c.px.size() > 0 ? c.px[0] : -1) << " t=" << int(c.threshold);
}

TEST(PackRaster, SizesAndPadding) {
  // Width 9: two bytes per row, the seven low bits of the second byte unused.
  Bytes black_row;
  for (int x = 0; x < 9; ++x) black_row = black_row + pixel(0, 0, 0, 255);
  auto p = pack_raster(black_row + black_row, 9, 2);
  EXPECT_EQ(p.row_bytes, 2u);
  EXPECT_EQ(p.height, 2u);
  EXPECT_EQ(p.bits, hex("FF 80 FF 80"));
  // Zero sizes count as one.
  auto z = pack_raster(pixel(0, 0, 0, 255), 0, 0);
  EXPECT_EQ(z.row_bytes, 1u);
  EXPECT_EQ(z.bits, hex("80"));
  // Extra bytes are ignored; missing rows are white.
  EXPECT_EQ(pack_raster(black_row + black_row, 9, 1).bits, hex("FF 80"));
  EXPECT_EQ(pack_raster(black_row, 9, 3).bits, hex("FF 80 00 00 00 00"));
}

// Decodes an ESC/POS raster stream back to rows of black/white.
std::vector<std::vector<bool>> decode_escpos(const Bytes& s, std::uint32_t width) {
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 9), hex("1B 40 1B 61 01 1D 76 30 00"));
  const std::uint32_t row_bytes = s[9] | (s[10] << 8);
  const std::uint32_t rows = s[11] | (s[12] << 8);
  EXPECT_EQ(s.size(), 13 + row_bytes * rows + 7);
  EXPECT_EQ(Bytes(s.end() - 7, s.end()), hex("0A 0A 0A 1D 56 42 00"));
  std::vector<std::vector<bool>> image(rows, std::vector<bool>(width));
  for (std::uint32_t y = 0; y < rows; ++y)
    for (std::uint32_t x = 0; x < row_bytes * 8; ++x) {
      const bool bit = (s[13 + y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
      if (x < width)
        image[y][x] = bit;
      else
        EXPECT_FALSE(bit) << "padding bit set at row " << y;
    }
  return image;
}

TEST(EscPosRaster, RoundTripEqualsThresholdedInput) {
  std::mt19937 rng(7);
  for (std::uint32_t width : {1u, 7u, 8u, 9u, 13u, 64u, 577u}) {
    const std::uint32_t height = 5;
    Bytes rgba(width * height * 4);
    for (auto& b : rgba) b = static_cast<std::uint8_t>(rng());
    // Some rows fully transparent black, some opaque, to exercise both rules.
    for (std::uint32_t i = 0; i < width; ++i) rgba[(width + i) * 4 + 3] = 255;
    auto image = decode_escpos(escpos_raster_stream(pack_raster(rgba, width, height)), width);
    ASSERT_EQ(image.size(), height);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = &rgba[(y * width + x) * 4];
        const float lum = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        EXPECT_EQ(image[y][x], p[3] >= 65 && lum < 180.0f) << width << " " << x << "," << y;
      }
  }
}

TEST(RasterSize, PrinterLimitsRefuseWhatCannotBeCarried) {
  EXPECT_EQ(check_raster_size(576, 2000), std::nullopt);
  EXPECT_EQ(check_raster_size(0, 0), std::nullopt);
  EXPECT_EQ(check_raster_size(576, 70000), "некорректный размер изображения чека");
  EXPECT_EQ(check_raster_size(600000, 1), "некорректный размер изображения чека");
  EXPECT_EQ(check_raster_size(8 * 4096, 1025), "изображение чека превышает 4 МБ");
  EXPECT_EQ(check_raster_size(4000000000u, 4000000000u), "некорректный размер изображения чека");
}

TEST(TsplLabel, GoldenProgramWithClampedSizesAndCopies) {
  // 9 x 2: black, white, black... in the first row only.
  Bytes rgba;
  for (int x = 0; x < 9; ++x)
    rgba = rgba + (x % 2 == 0 ? pixel(0, 0, 0, 255) : pixel(255, 255, 255, 255));
  const auto packed = pack_raster(rgba, 9, 2);
  struct Case {
    LabelSize size;
    std::optional<std::uint32_t> copies;
    const char* size_line;
    const char* print_line;
  } cases[] = {
      {{58, 40}, 3, "SIZE 58 mm,40 mm", "PRINT 1,3"},
      {{10, 10}, std::nullopt, "SIZE 20 mm,15 mm", "PRINT 1,1"},
      {{200, 200}, 0, "SIZE 150 mm,120 mm", "PRINT 1,1"},
      {{150, 120}, 25, "SIZE 150 mm,120 mm", "PRINT 1,10"},
  };
  for (const auto& c : cases) {
    const Bytes expected = ascii(std::string(c.size_line) +
                                 "\r\nGAP 2 mm,0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nCLS\r\n"
                                 "BITMAP 0,0,2,2,0,") +
                           hex("55 7F FF FF") + ascii("\r\n" + std::string(c.print_line) + "\r\n");
    EXPECT_EQ(tspl_label_program(packed, c.size, c.copies), expected) << c.size_line;
  }
}

}  // namespace
}  // namespace verbix::printing
