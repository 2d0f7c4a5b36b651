/*
 * Turns a laid-out receipt into one ESC/POS byte stream: setup, logo, text lines, QR picture, feed
 * and cut. The pictures arrive as base64 and are checked and decoded before the first output byte
 * is written, so a bad one refuses the whole receipt. Each failure comes back as text for the
 * caller.
 */
#include "core/printing/text_receipt.h"

#include <sodium.h>

#include <algorithm>

#include "common/text.h"
#include "core/printing/ibm866.h"
#include "core/printing/raster.h"
#include "core/printing/text_layout.h"

namespace verbix::printing {
namespace {

constexpr std::uint64_t kMaxImageBytes = 4u * 1024 * 1024;

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  // Four base64 characters hold three bytes; the extra 3 leaves room for an incomplete last group.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at the first character it cannot read and may still report
  // success, so the end must be compared too.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    const auto at = end != nullptr ? static_cast<std::size_t>(end - text.data()) : 0;
    return std::unexpected("invalid base64 at offset " + std::to_string(at));
  }
  out.resize(len);
  return out;
}

// Centres the picture and then returns to left alignment, so what follows is not centred by it.
void append_block(std::vector<std::uint8_t>& out, const RasterImage& image) {
  out.insert(out.end(), {0x1B, 0x61, 0x01});
  append_raster_image(out, image.row_bytes, image.height, image.bits);
  out.insert(out.end(), {0x0A, 0x1B, 0x61, 0x00});
}

}  // namespace

std::expected<RasterImage, std::string> convert_image(const RasterImageInput& input) {
  // Fewer than 8 dots would make rows of zero bytes in the division below.
  if (input.width_dots < 8 || input.height_dots == 0)
    return std::unexpected("некорректный размер изображения чека");
  const std::uint64_t row_bytes = input.width_dots / 8;
  // Computed in 64 bits, where the product of two 32-bit sizes cannot overflow and slip under the
  // limit.
  const std::uint64_t size = row_bytes * input.height_dots;
  if (size > kMaxImageBytes) return std::unexpected("изображение чека превышает 4 МБ");
  // The raster command carries both sizes in 16 bits; more would print garbage.
  if (row_bytes > 0xFFFF || input.height_dots > 0xFFFF)
    return std::unexpected("некорректный размер изображения чека");
  auto data = decode_base64(trim(input.base64));
  if (!data) return std::unexpected("некорректное изображение чека: " + data.error());
  // Missing data is refused and surplus is cut off: 384 by 100 dots needs 48 * 100 = 4800 bytes,
  // so 4799 fail and 4802 shrink to 4800.
  if (data->size() < size) return std::unexpected("данных изображения меньше заявленного размера");
  data->resize(size);
  return RasterImage{static_cast<std::uint32_t>(row_bytes), input.height_dots, std::move(*data)};
}

std::expected<std::vector<std::uint8_t>, std::string> build_text_receipt(const TextReceipt& r) {
  // Lines of white space alone do not count as text, and a logo or QR picture does not make up for
  // them.
  const bool has_text = std::any_of(r.lines.begin(), r.lines.end(),
                                    [](const PrintLine& l) { return !clean_text(l.text).empty(); });
  if (!has_text) return std::unexpected("содержимое чека пустое");
  std::optional<RasterImage> logo, qr;
  if (r.logo) {
    auto image = convert_image(*r.logo);
    if (!image) return std::unexpected(image.error());
    logo = std::move(*image);
  }
  if (r.qr) {
    auto image = convert_image(*r.qr);
    if (!image) return std::unexpected(image.error());
    qr = std::move(*image);
  }

  std::vector<std::uint8_t> out;
  out.reserve(1024 + (logo ? logo->bits.size() : 0) + (qr ? qr->bits.size() : 0));
  out.insert(out.end(), {0x1B, 0x40, 0x1B, 0x74, 0x11});
  if (logo) append_block(out, *logo);
  for (const auto& line : r.lines) {
    const std::uint8_t font = line.size == LineSize::kSmall ? 1 : 0;
    const std::uint8_t size = line.size == LineSize::kLarge ? 0x11 : 0;
    const std::uint8_t bold = line.bold ? 1 : 0;
    // Every line sets alignment, font, size and bold anew, so no style carries over from the line
    // before. `align` goes out as its raw number, so the values of Align must stay those the
    // printer command expects.
    out.insert(out.end(), {0x1B, 0x61, static_cast<std::uint8_t>(line.align), 0x1B, 0x4D, font,
                           0x1D, 0x21, size, 0x1B, 0x45, bold, 0x1B, 0x47, bold});
    append_ibm866(out, line.text);
    out.push_back(0x0A);
  }
  // Puts the printer back to plain left-aligned text, so the last line's style does not reach what
  // follows.
  out.insert(out.end(), {0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x47, 0x00, 0x1B, 0x4D, 0x00,
                         0x1B, 0x61, 0x00});
  if (qr) {
    out.push_back(0x0A);
    append_block(out, *qr);
  }
  out.insert(out.end(), {0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00});
  return out;
}

}  // namespace verbix::printing
