// Pictures for printers: RGBA pixels packed to a 1-bit bitmap, wrapped as an
// ESC/POS raster image or a TSPL label program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace verbix::printing {

inline constexpr std::uint8_t kDefaultThreshold = 180;

struct PackedRaster {
  std::uint32_t row_bytes = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bits;  // rows top to bottom, MSB leftmost, set = black
};

// Dimensions below 1 count as 1. Pixels past the end of `rgba` are white;
// extra bytes are ignored. A pixel is black when its alpha is at least 65 and
// its luminance is below the threshold.
PackedRaster pack_raster(std::span<const std::uint8_t> rgba, std::uint32_t width,
                         std::uint32_t height, std::uint8_t threshold = kDefaultThreshold);

// Both printer languages carry the size in 16 bits; above that the picture
// would print as garbage, and a huge size would exhaust memory.
inline constexpr std::uint64_t kMaxRasterBytes = 4u * 1024 * 1024;
// The refusal text for a size no printer command can carry, if any.
std::optional<std::string> check_raster_size(std::uint32_t width, std::uint32_t height);

// GS v 0: the header with row bytes and rows, then the bitmap.
void append_raster_image(std::vector<std::uint8_t>& out, std::uint32_t row_bytes,
                         std::uint32_t height, std::span<const std::uint8_t> bits);

// Initialise, centre, the image, feed and partial cut.
std::vector<std::uint8_t> escpos_raster_stream(const PackedRaster& raster);

struct LabelSize {
  std::uint32_t width_mm = 0;
  std::uint32_t height_mm = 0;
};
// SIZE/GAP/.../BITMAP/PRINT with sizes clamped to what the label printers take
// and copies clamped to 1..10.
std::vector<std::uint8_t> tspl_label_program(const PackedRaster& raster, LabelSize size,
                                             std::optional<std::uint32_t> copies);

}  // namespace verbix::printing
