// Reading the print commands' `input` records into the layout types.
#pragma once

#include <span>

#include "core/command_table.h"
#include "core/printing/escpos_receipt.h"
#include "core/printing/text_receipt.h"

namespace verbix::printing {

std::expected<ReceiptData, std::string> read_receipt_data(const ArgReader& data);
std::expected<TextReceipt, std::string> read_text_receipt(const ArgReader& input);

struct RasterInput {
  std::optional<std::vector<std::uint8_t>> list;  // `pixels` when sent as a JSON list
  std::span<const std::uint8_t> attachment;       // else the call's raw bytes, not copied
  std::span<const std::uint8_t> pixels() const { return list ? std::span(*list) : attachment; }
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t threshold = 180;
};

// `pixels` from the JSON list when present, else from the attachment, which
// is used in place.
std::expected<RasterInput, std::string> read_raster_input(const ArgReader& input,
                                                          std::span<const std::uint8_t> attachment);

}  // namespace verbix::printing
