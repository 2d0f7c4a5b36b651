/*
 * Turns RGBA pixels into a 1-bit bitmap and wraps it in printer commands. pack_raster decides
 * black or white per pixel, using an AVX2 routine for whole bytes where the processor has it and
 * scalar code for the rest. The result goes to escpos_raster_stream for receipts or
 * tspl_label_program for labels. check_raster_size is separate and not called by the others, so it
 * has to run before packing.
 */
#include "core/printing/raster.h"

#include <algorithm>
#include <array>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/printing/print_types.h"

namespace verbix::printing {
namespace {

// Low byte first: 328 (0x0148) is written as 48 01. Higher bits are dropped, so the value must
// already fit 16 bits.
void append_u16le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Luminance in single precision, summed red, green, blue in that order; the
// products come from tables so the result is the same as computing them.
struct Luminance {
  std::array<float, 256> r, g, b;
  Luminance() {
    for (int i = 0; i < 256; ++i) {
      r[i] = 0.299f * static_cast<float>(i);
      g[i] = 0.587f * static_cast<float>(i);
      b[i] = 0.114f * static_cast<float>(i);
    }
  }
  // Pure red gives about 76 and is black at threshold 180; pure yellow gives about 226 and stays
  // white. Nearly transparent pixels are white whatever their colour, and a threshold of 0 makes
  // nothing black.
  bool black(const std::uint8_t* px, float threshold) const {
    return px[3] >= 65 && r[px[0]] + g[px[1]] + b[px[2]] < threshold;
  }
};

const Luminance& luminance() {
  // Built once on first use and shared afterwards; the language makes this initialisation
  // thread-safe.
  static const Luminance table;
  return table;
}

// Packs `count` whole bytes (8 pixels each) of one row.
void pack_bytes_scalar(const std::uint8_t* px, std::uint8_t* dst, std::size_t count, float t) {
  const Luminance& lum = luminance();
  for (std::size_t i = 0; i < count; ++i, px += 32) {
    unsigned bits = 0;
    // Shifting left before each new bit moves the first pixel up to the most significant bit.
    for (int k = 0; k < 8; ++k) bits = (bits << 1) | (lum.black(px + 4 * k, t) ? 1u : 0u);
    dst[i] = static_cast<std::uint8_t>(bits);
  }
}

#if defined(__x86_64__)
// Bit i of the index moved to bit 7 - i: movemask puts the leftmost pixel in
// bit 0, the bitmap wants it in the most significant bit.
constexpr auto kReversed = [] {
  // For example, index 0b00000011 (the two leftmost pixels black) maps to 0xC0.
  std::array<std::uint8_t, 256> r{};
  for (int i = 0; i < 256; ++i)
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) r[i] |= static_cast<std::uint8_t>(0x80 >> b);
  return r;
}();

// Eight pixels per step with the same single-precision products and the same
// order of additions as the scalar rule, so the result is identical.
__attribute__((target("avx2"))) void pack_bytes_avx2(const std::uint8_t* px, std::uint8_t* dst,
                                                     std::size_t count, float t) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256 cr = _mm256_set1_ps(0.299f), cg = _mm256_set1_ps(0.587f),
               cb = _mm256_set1_ps(0.114f), threshold = _mm256_set1_ps(t);
  // AVX2 offers a greater-than compare for integers, so "above 64" stands for the scalar rule "at
  // least 65".
  const __m256i min_alpha = _mm256_set1_epi32(64);
  for (std::size_t i = 0; i < count; ++i, px += 32) {
    // Each 32-bit lane holds one pixel with red in its lowest byte, as x86 is little-endian. The
    // load accepts unaligned addresses, so rows may start anywhere.
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
    const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(v, byte));
    const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte));
    const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte));
    const __m256 lum = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(r, cr), _mm256_mul_ps(g, cg)),
                                     _mm256_mul_ps(b, cb));
    const __m256 dark = _mm256_cmp_ps(lum, threshold, _CMP_LT_OQ);
    const __m256 opaque =
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_srli_epi32(v, 24), min_alpha));
    // The compares fill a lane with ones or zeros, and movemask collects one bit from each of the
    // eight lanes.
    dst[i] = kReversed[static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(dark, opaque)))];
  }
}

using PackBytes = void (*)(const std::uint8_t*, std::uint8_t*, std::size_t, float);
PackBytes pick_pack_bytes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? pack_bytes_avx2 : pack_bytes_scalar;
}
// Chosen once at program start, so rows pay only for an indirect call.
const PackBytes pack_bytes = pick_pack_bytes();
#else
constexpr auto pack_bytes = pack_bytes_scalar;
#endif

}  // namespace

PackedRaster pack_raster(std::span<const std::uint8_t> rgba, std::uint32_t width,
                         std::uint32_t height, std::uint8_t threshold) {
  const std::size_t w = std::max<std::uint32_t>(1, width);
  const std::size_t h = std::max<std::uint32_t>(1, height);
  // Rounds up to whole bytes: 10 pixels take 2 bytes, and the 6 spare bits stay 0, which is white.
  const std::size_t row_bytes = (w + 7) / 8;
  PackedRaster out{static_cast<std::uint32_t>(row_bytes), static_cast<std::uint32_t>(h),
                   std::vector<std::uint8_t>(row_bytes * h, 0)};
  const Luminance& lum = luminance();
  const float t = static_cast<float>(threshold);
  // Whole pixels present in the input; the rest read as 255 (white). A pixel
  // cut short keeps the bytes it has.
  const std::size_t present = rgba.size() / 4;
  bool tail_black = false;
  if (rgba.size() % 4 != 0) {
    // Missing channels count as 255, alpha included, so the cut pixel is opaque. A single trailing
    // 0 byte gives about 179 and is black at threshold 180.
    std::array<std::uint8_t, 4> px{255, 255, 255, 255};
    std::copy(rgba.begin() + static_cast<std::ptrdiff_t>(present * 4), rgba.end(), px.begin());
    tail_black = lum.black(px.data(), t);
  }
  std::uint8_t* dst = out.bits.data();
  for (std::size_t y = 0; y < h; ++y, dst += row_bytes) {
    const std::size_t first = y * w;
    // Not >=: when the whole pixels end exactly at a row's edge, a cut pixel still belongs at the
    // start of the next row.
    if (first > present) break;
    const std::size_t avail = std::min(w, present - first);
    const std::uint8_t* src = rgba.data() + first * 4;
    // With 13 pixels available, 8 go through pack_bytes as one byte and the other 5 are set bit by
    // bit below.
    const std::size_t full_bytes = avail / 8;
    pack_bytes(src, dst, full_bytes, t);
    src += full_bytes * 32;
    for (std::size_t x = full_bytes * 8; x < avail; ++x, src += 4)
      if (lum.black(src, t)) dst[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    // Only the row where the input ends can have avail < w, because the next row starts past
    // `present` and leaves the loop. The cut pixel is therefore drawn once, right after the last
    // whole one.
    if (tail_black && avail < w) dst[avail / 8] |= static_cast<std::uint8_t>(0x80 >> (avail % 8));
  }
  return out;
}

std::optional<std::string> check_raster_size(std::uint32_t width, std::uint32_t height) {
  // Computed in 64 bits so that adding 7 to a width near the 32-bit limit cannot wrap to a small
  // number.
  const std::uint64_t row_bytes = (std::max<std::uint64_t>(1, width) + 7) / 8;
  const std::uint64_t rows = std::max<std::uint32_t>(1, height);
  if (row_bytes > 0xFFFF || rows > 0xFFFF) return "некорректный размер изображения чека";
  // Both sizes can fit 16 bits and still be too much together: 576 dots are 72 bytes per row, and
  // 65535 such rows exceed 4 MB.
  if (row_bytes * rows > kMaxRasterBytes) return "изображение чека превышает 4 МБ";
  return std::nullopt;
}

// The printer takes exactly row_bytes * height bytes as picture data, with no end mark. `bits`
// must have that length, or following commands would be read as pixels; this is not checked here.
void append_raster_image(std::vector<std::uint8_t>& out, std::uint32_t row_bytes,
                         std::uint32_t height, std::span<const std::uint8_t> bits) {
  out.insert(out.end(), {0x1D, 0x76, 0x30, 0x00});
  append_u16le(out, row_bytes);
  append_u16le(out, height);
  out.insert(out.end(), bits.begin(), bits.end());
}

std::vector<std::uint8_t> escpos_raster_stream(const PackedRaster& raster) {
  std::vector<std::uint8_t> out;
  // The 20 extra bytes are exactly the 5 before the image, its 8-byte header and the 7 after it.
  out.reserve(raster.bits.size() + 20);
  out.insert(out.end(), {0x1B, 0x40, 0x1B, 0x61, 0x01});
  append_raster_image(out, raster.row_bytes, raster.height, raster.bits);
  out.insert(out.end(), {0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00});
  return out;
}

// Clamping affects only the declared label size, so a width of 5 mm becomes 20 mm while the bitmap
// is neither scaled nor cropped. Inverting the bits also turns the zero padding into ones, which
// keeps the row ends white.
std::vector<std::uint8_t> tspl_label_program(const PackedRaster& raster, LabelSize size,
                                             std::optional<std::uint32_t> copies) {
  const std::uint32_t w = std::clamp<std::uint32_t>(size.width_mm, 20, 150);
  const std::uint32_t h = std::clamp<std::uint32_t>(size.height_mm, 15, 120);
  const std::uint32_t n = clamp_copies(copies);
  std::vector<std::uint8_t> out;
  out.reserve(raster.bits.size() + 160);
  append_text(out, "SIZE " + std::to_string(w) + " mm," + std::to_string(h) + " mm\r\n");
  // CLS empties the image buffer, so it has to come before BITMAP.
  append_text(out, "GAP 2 mm,0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nCLS\r\n");
  // The width is given in bytes and the height in dots. The bitmap must follow the last comma
  // directly, since any character between them would be taken as picture data.
  append_text(out, "BITMAP 0,0," + std::to_string(raster.row_bytes) + "," +
                       std::to_string(raster.height) + ",0,");
  // TSPL prints a 0 bit black.
  for (std::uint8_t b : raster.bits) out.push_back(static_cast<std::uint8_t>(~b));
  append_text(out, "\r\nPRINT 1," + std::to_string(n) + "\r\n");
  return out;
}

}  // namespace verbix::printing
