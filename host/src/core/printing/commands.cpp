/*
 * Turns printing commands into bytes for a device: arguments are read into typed values, laid out
 * or packed, then handed to deliver. Arguments that cannot be read end the command through
 * VERBIX_TRY, while readable content that cannot be printed, such as a raster of a refused size,
 * comes back as an ordinary JSON result built by validation_failure. The print commands read all
 * their arguments before sending, so a bad target prints nothing.
 */
#include "core/printing/commands.h"

#include "core/printing/input_readers.h"
#include "core/printing/raster.h"
#include "core/printing/send_to_printer.h"

namespace verbix::printing {
namespace {

PrintDevices& devices(CommandContext& ctx) {
  return ctx.state.get<PrintDevices>();
}

json deliver(std::span<const std::uint8_t> bytes, const PrintTarget& target, CommandContext& ctx) {
  return to_json(send_to_printer(bytes, target, devices(ctx), ctx.data_dir));
}

CommandResult printers_list(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto printers, devices(ctx).spooler->printers());
  // Starts as an array so that no printers gives [] and not null.
  json out = json::array();
  for (const auto& p : printers) out.push_back(to_json(p));
  return out;
}

CommandResult print_escpos(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(auto input, args.record("input"));
  VERBIX_TRY(auto data_reader, input.record("data"));
  VERBIX_TRY(auto data, read_receipt_data(data_reader));
  VERBIX_TRY(auto target, read_target(input));
  // Layout and encoding must use the same column count, or separators would not match the padded
  // item lines. Encoding fails when the QR content is too long.
  auto bytes = encode_program(build_receipt_program(data), receipt_columns(data.paper_width_mm));
  if (!bytes) return to_json(validation_failure(bytes.error()));
  return deliver(*bytes, target, ctx);
}

CommandResult print_text(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(auto input, args.record("input"));
  VERBIX_TRY(auto receipt, read_text_receipt(input));
  VERBIX_TRY(auto target, read_target(input));
  auto bytes = build_text_receipt(receipt);
  if (!bytes) return to_json(validation_failure(bytes.error()));
  return deliver(*bytes, target, ctx);
}

CommandResult print_raster(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(auto input, args.record("input"));
  VERBIX_TRY(auto raster, read_raster_input(input, ctx.attachment));
  VERBIX_TRY(auto target, read_target(input));
  // Checked before pack_raster so that a refused size costs no packing.
  if (auto refused = check_raster_size(raster.width, raster.height))
    return to_json(validation_failure(*refused));
  auto packed = pack_raster(raster.pixels(), raster.width, raster.height, raster.threshold);
  return deliver(escpos_raster_stream(packed), target, ctx);
}

CommandResult print_label(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(auto input, args.record("input"));
  VERBIX_TRY(auto raster, read_raster_input(input, ctx.attachment));
  VERBIX_TRY(auto target, read_target(input));
  LabelSize size;
  VERBIX_TRY(size.width_mm, input.required<std::uint32_t>("widthMm"));
  VERBIX_TRY(size.height_mm, input.required<std::uint32_t>("heightMm"));
  if (auto refused = check_raster_size(raster.width, raster.height))
    return to_json(validation_failure(*refused));
  auto packed = pack_raster(raster.pixels(), raster.width, raster.height, raster.threshold);
  // Must run before copies is reset below. For 3 copies the program itself asks for 3 and is sent
  // once; leaving 3 in target as well would ask for 9.
  auto program = tspl_label_program(packed, size, target.copies);
  // The copies are in the PRINT command; the stream itself goes out once.
  target.copies = 1;
  return deliver(program, target, ctx);
}

CommandResult raster_width(const ArgReader& args, CommandContext&) {
  VERBIX_TRY(auto mm, args.required<std::uint32_t>("paperWidthMm"));
  // The split is at 80: 58 and 79 give 384, while 80 and above give 576.
  return json(mm < 80 ? 384 : 576);
}

}  // namespace

void register_commands(CommandTable& table) {
  table.add({"printers_list", Execution::kInOrder, printers_list});
  table.add({"receipt_print_escpos", Execution::kInOrder, print_escpos});
  table.add({"receipt_print_text", Execution::kInOrder, print_text});
  table.add({"receipt_print_raster", Execution::kInOrder, print_raster});
  table.add({"label_print_raster", Execution::kInOrder, print_label});
  table.add({"receipt_raster_width", Execution::kInOrder, raster_width});
}

}  // namespace verbix::printing
