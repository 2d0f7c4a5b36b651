// A structured receipt laid out by the host for a fixed number of character
// columns, as a list of printer steps, and those steps as ESC/POS bytes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace verbix::printing {

struct ReceiptItem {
  std::string name;
  double qty = 0;
  double price = 0;
  std::optional<double> total;
};

struct ReceiptData {
  std::string shop_name;
  std::vector<ReceiptItem> items;
  double total = 0;
  std::string cashier;
  std::string date;
  std::optional<std::string> branch;
  std::optional<std::string> register_name;
  std::optional<std::string> receipt_number;
  std::optional<std::string> bottom_text;
  std::optional<std::string> qr_text;
  std::optional<bool> qr;
  std::optional<std::uint32_t> paper_width_mm;
};

enum class Align : std::uint8_t { kLeft = 0, kCenter = 1, kRight = 2 };

namespace op {
struct Init {};
struct SetAlign {
  Align align;
};
struct Bold {
  bool on;
};
struct DoubleSize {
  bool on;
};
struct Text {
  std::string text;
};
struct Feed {
  std::uint32_t lines;
};
struct Separator {};
struct Qr {
  std::string content;
};
struct Cut {};
}  // namespace op

using PrintOp = std::variant<op::Init, op::SetAlign, op::Bold, op::DoubleSize, op::Text, op::Feed,
                             op::Separator, op::Qr, op::Cut>;

inline constexpr const char* kThankYou = "Спасибо за покупку";

// 32 columns on 58 mm paper, 48 on anything else.
std::uint32_t receipt_columns(std::optional<std::uint32_t> paper_width_mm);

std::vector<PrintOp> build_receipt_program(const ReceiptData& data);

// The ESC/POS bytes of a program laid out for `columns`; fails when a QR
// content is too long for the printer's 16-bit length field.
std::expected<std::vector<std::uint8_t>, std::string> encode_program(
    const std::vector<PrintOp>& program, std::uint32_t columns);

}  // namespace verbix::printing
