// A receipt whose lines the caller already laid out, with an optional logo
// above and QR picture below, both given as packed 1-bit bitmaps.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/printing/escpos_receipt.h"

namespace verbix::printing {

enum class LineSize : std::uint8_t { kSmall, kNormal, kLarge };

struct PrintLine {
  std::string text;
  bool bold = false;
  LineSize size = LineSize::kNormal;
  Align align = Align::kLeft;
};

struct RasterImageInput {
  std::string base64;
  std::uint32_t width_dots = 0;
  std::uint32_t height_dots = 0;
};

struct RasterImage {
  std::uint32_t row_bytes = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bits;
};

// Checks the size, decodes the bitmap and keeps exactly the bytes it needs;
// the error is the refusal text.
std::expected<RasterImage, std::string> convert_image(const RasterImageInput& input);

struct TextReceipt {
  std::vector<PrintLine> lines;
  std::optional<RasterImageInput> logo;
  std::optional<RasterImageInput> qr;
};

// The ESC/POS bytes, or the refusal text.
std::expected<std::vector<std::uint8_t>, std::string> build_text_receipt(const TextReceipt& r);

}  // namespace verbix::printing
