/*
 * Builds a receipt in two steps: build_receipt_program lays the data out as a list of print
 * operations, and encode_program turns that list into ESC/POS bytes. Padding is computed in
 * characters against a fixed column count, so both steps must be given the same count. Alignment,
 * bold and size are printer state that lasts until changed, which is why the program sets them
 * before the text that depends on them.
 */
#include "core/printing/escpos_receipt.h"

#include <algorithm>
#include <cmath>

#include "core/printing/ibm866.h"
#include "core/printing/text_layout.h"

namespace verbix::printing {
namespace {

bool blank(const std::optional<std::string>& s) {
  return !s || clean_text(*s).empty();
}

std::string blanks(std::int64_t n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// The program plus the column widths it is laid out for.
class ProgramBuilder {
 public:
  // Double-size characters take two columns, so h_ is half the width: 48 gives 24.
  explicit ProgramBuilder(std::uint32_t columns) : w_(columns), h_(columns / 2) {}

  void add(PrintOp step) { ops_.push_back(std::move(step)); }
  void text(std::string t) { add(op::Text{std::move(t)}); }
  void lines(std::string_view s, std::uint32_t width) {
    for (auto& line : wrap_text(s, width)) text(std::move(line));
  }

  // A missing or non-finite total is replaced by qty times price. The amount ends the first line
  // only: with 48 columns, a 6-character amount and 7 characters of name and quantity, room is 41
  // and 35 blanks fill the line exactly.
  void item(const ReceiptItem& it) {
    const double amount = it.total && std::isfinite(*it.total) ? *it.total : it.qty * it.price;
    const std::string amount_text = format_amount(amount);
    const auto a = static_cast<std::int64_t>(char_count(amount_text));
    std::string name = clean_text(it.name);
    if (name.empty()) name = "Товар";
    // The 1 keeps a blank between name and amount. The floor of 8 below keeps the wrap width
    // usable when the amount takes nearly the whole line.
    const std::int64_t room = std::max<std::int64_t>(0, static_cast<std::int64_t>(w_) - a - 1);
    auto wrapped = wrap_text(name + " x" + quantity_text(it.qty),
                             static_cast<std::size_t>(std::max<std::int64_t>(8, room)));
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
      add(op::SetAlign{Align::kLeft});
      if (i == 0) {
        add(op::Bold{false});
        add(op::DoubleSize{false});
        const auto len = static_cast<std::int64_t>(char_count(wrapped[0]));
        text(wrapped[0] + blanks(std::max<std::int64_t>(1, w_ - len - a)) + amount_text);
      } else {
        text(wrapped[i]);
      }
    }
  }

  // Laid out for double size, hence h_: the 4 is the length of JAMI, and a 7-character amount in
  // 24 columns gets 13 blanks.
  void total(double value) {
    const std::string t = format_amount(value);
    const auto a = static_cast<std::int64_t>(char_count(t));
    text("JAMI" + blanks(std::max<std::int64_t>(1, h_ - 4 - a)) + t);
  }

  std::uint32_t w() const { return static_cast<std::uint32_t>(w_); }
  std::uint32_t h() const { return static_cast<std::uint32_t>(h_); }

  std::vector<PrintOp> finish() && {
    // An empty Text would still be encoded as a line feed; intended blank lines are Feed
    // operations.
    std::erase_if(ops_, [](const PrintOp& s) {
      const auto* t = std::get_if<op::Text>(&s);
      return t != nullptr && t->text.empty();
    });
    return std::move(ops_);
  }

 private:
  // Signed, so that text wider than the line gives a negative difference for std::max to clamp
  // instead of wrapping to a huge count.
  std::int64_t w_, h_;
  std::vector<PrintOp> ops_;
};

void put(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

struct Encoder {
  std::vector<std::uint8_t>& out;
  std::uint32_t columns;
  std::optional<std::string> error;

  void operator()(const op::Init&) { put(out, {0x1B, 0x40, 0x1B, 0x74, 0x11}); }
  void operator()(const op::SetAlign& s) {
    put(out, {0x1B, 0x61, static_cast<std::uint8_t>(s.align)});
  }
  void operator()(const op::Bold& s) {
    const std::uint8_t b = s.on ? 1 : 0;
    put(out, {0x1B, 0x45, b, 0x1B, 0x47, b});
  }
  void operator()(const op::DoubleSize& s) {
    put(out, {0x1D, 0x21, std::uint8_t(s.on ? 0x11 : 0)});
  }
  void operator()(const op::Text& s) {
    append_ibm866(out, s.text);
    out.push_back(0x0A);
  }
  void operator()(const op::Feed& s) {
    out.insert(out.end(), std::max<std::uint32_t>(1, s.lines), 0x0A);
  }
  // Resets alignment, bold and size first, since double-size dashes would overrun the line. They
  // stay reset afterwards.
  void operator()(const op::Separator&) {
    put(out, {0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00});
    out.insert(out.end(), columns, '-');
    out.push_back(0x0A);
  }
  void operator()(const op::Qr& s) {
    const auto data = encode_ibm866(s.content);
    // The store command carries its length in 16 bits.
    if (data.size() + 3 > 0xFFFF) {
      error = "QR-код слишком длинный";
      return;
    }
    // The length also counts the three bytes 0x31, 0x50, 0x30 before the data: 300 bytes of
    // content give 303, or 0x012F, sent as 0x2F then 0x01. The largest content that fits is 65,532
    // bytes.
    const std::size_t len = data.size() + 3;
    put(out, {0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
    put(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x06});
    put(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, 0x31});
    put(out, {0x1D, 0x28, 0x6B, static_cast<std::uint8_t>(len & 0xFF),
              static_cast<std::uint8_t>(len >> 8), 0x31, 0x50, 0x30});
    out.insert(out.end(), data.begin(), data.end());
    put(out, {0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
  }
  void operator()(const op::Cut&) { put(out, {0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x42, 0x00}); }
};

}  // namespace

std::uint32_t receipt_columns(std::optional<std::uint32_t> paper_width_mm) {
  return paper_width_mm == 58u ? 32 : 48;
}

std::vector<PrintOp> build_receipt_program(const ReceiptData& d) {
  ProgramBuilder p(receipt_columns(d.paper_width_mm));
  p.add(op::Init{});
  p.add(op::SetAlign{Align::kCenter});
  p.add(op::Bold{true});
  p.add(op::DoubleSize{true});
  if (clean_text(d.shop_name).empty())
    p.text("Verbix POS");
  else
    p.lines(d.shop_name, p.h());
  p.add(op::DoubleSize{false});
  p.add(op::Bold{false});
  p.add(op::Feed{1});
  p.add(op::Separator{});
  p.add(op::SetAlign{Align::kLeft});
  if (!blank(d.receipt_number)) p.text("Chek: #" + clean_text(*d.receipt_number));
  p.text("Sana: " + clean_text(d.date));
  if (!blank(d.branch)) p.text("Filial: " + clean_text(*d.branch));
  if (!blank(d.register_name)) p.text("Kassa: " + clean_text(*d.register_name));
  p.text("Kassir: " + clean_text(d.cashier));
  p.add(op::Separator{});
  for (const auto& it : d.items) p.item(it);
  p.add(op::Separator{});
  p.add(op::SetAlign{Align::kLeft});
  p.add(op::Bold{true});
  p.add(op::DoubleSize{true});
  p.total(d.total);
  p.add(op::DoubleSize{false});
  p.add(op::Bold{false});
  if (!blank(d.bottom_text)) {
    p.add(op::Feed{1});
    p.add(op::SetAlign{Align::kCenter});
    p.lines(*d.bottom_text, p.w());
  }
  std::string q = d.qr_text ? clean_text(*d.qr_text) : std::string();
  // Given text wins over the qr flag; the flag alone encodes the thank-you text, which is then
  // also printed below the code.
  if (q.empty() && d.qr.value_or(false)) q = kThankYou;
  if (!q.empty()) {
    p.add(op::Feed{1});
    p.add(op::SetAlign{Align::kCenter});
    p.add(op::Qr{q});
    p.add(op::Feed{1});
    if (q == kThankYou) p.text(q);
  }
  p.add(op::Feed{2});
  p.add(op::Cut{});
  return std::move(p).finish();
}

std::expected<std::vector<std::uint8_t>, std::string> encode_program(
    const std::vector<PrintOp>& program, std::uint32_t columns) {
  std::vector<std::uint8_t> out;
  out.reserve(1024);
  Encoder enc{out, columns, std::nullopt};
  for (const auto& step : program) {
    // enc is visited as an lvalue, so its error is still readable after the call; on failure the
    // bytes written so far are dropped.
    std::visit(enc, step);
    if (enc.error) return std::unexpected(*enc.error);
  }
  return out;
}

}  // namespace verbix::printing
