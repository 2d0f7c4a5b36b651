/*
 * Turns the JSON arguments of print commands into typed receipt, text and raster inputs. The three
 * public readers pull fields through ArgReader, and the helpers above them handle lists of
 * records, fixed word choices and nested images. The first bad field ends the read with an error
 * text, so a caller gets a complete value or none. Layout, base64 decoding and size checks are not
 * done here.
 */
#include "core/printing/input_readers.h"

#include "core/printing/raster.h"

namespace verbix::printing {
namespace {

// The records of a list under `key`; absent (when allowed) is an empty list.
std::expected<std::vector<ArgReader>, std::string> read_records(const ArgReader& parent,
                                                                std::string_view key,
                                                                bool required) {
  auto it = parent.value().find(key);
  // An explicit null counts as an absent key. For a required list both give the missing-key error.
  if (it == parent.value().end() || it->is_null()) {
    if (required) return std::unexpected(parent.missing(key));
    return std::vector<ArgReader>{};
  }
  if (!it->is_array()) return std::unexpected(parent.invalid(key, "a list"));
  std::vector<ArgReader> out;
  out.reserve(it->size());
  for (std::size_t i = 0; i < it->size(); ++i) {
    // The zero-based index becomes part of the path, so an error inside the second item points at
    // items[1].
    const std::string path = parent.path(key) + "[" + std::to_string(i) + "]";
    if (!(*it)[i].is_object())
      return std::unexpected("invalid args for command " + std::string(parent.command()) +
                             ": key " + path + " must be an object");
    out.emplace_back(parent.command(), (*it)[i], path);
  }
  return out;
}

// Maps a word to an enum value. Only an absent key yields the fallback; an unknown word is an
// error, and the comparison is exact, so "Left" does not match "left". The `expected` text is used
// only for that error and must be kept in step with `choices` by hand.
template <class E>
std::expected<E, std::string> read_choice(const ArgReader& r, std::string_view key, E fallback,
                                          std::initializer_list<std::pair<const char*, E>> choices,
                                          std::string_view expected) {
  VERBIX_TRY(auto text, r.optional<std::string>(key));
  if (!text) return fallback;
  for (const auto& [name, value] : choices)
    if (*text == name) return value;
  return std::unexpected(r.invalid(key, expected));
}

// The image as a whole may be absent, but once the record is there all three fields are required.
// The base64 text is passed on as it came, without being compared with the dimensions.
std::expected<std::optional<RasterImageInput>, std::string> read_image(const ArgReader& parent,
                                                                       std::string_view key) {
  VERBIX_TRY(auto rec, parent.optional_record(key));
  if (!rec) return std::optional<RasterImageInput>{};
  RasterImageInput image;
  VERBIX_TRY(image.base64, rec->required<std::string>("base64"));
  VERBIX_TRY(image.width_dots, rec->required<std::uint32_t>("widthDots"));
  VERBIX_TRY(image.height_dots, rec->required<std::uint32_t>("heightDots"));
  return std::optional<RasterImageInput>{std::move(image)};
}

}  // namespace

// The only required field is the name of each item, so an empty record still gives a receipt with
// no items and zero total. Sums are taken as sent: nothing here checks that the item totals add up
// to `total`.
std::expected<ReceiptData, std::string> read_receipt_data(const ArgReader& r) {
  ReceiptData d;
  VERBIX_TRY(auto shop, r.optional<std::string>("shopName"));
  d.shop_name = shop.value_or("");
  VERBIX_TRY(auto items, read_records(r, "items", false));
  for (const auto& it : items) {
    ReceiptItem item;
    VERBIX_TRY(item.name, it.required<std::string>("name"));
    VERBIX_TRY(auto qty, it.optional<double>("qty"));
    VERBIX_TRY(auto price, it.optional<double>("price"));
    // Stays optional, unlike quantity and price, so that later code can tell a missing line total
    // from a total of 0.
    VERBIX_TRY(item.total, it.optional<double>("total"));
    item.qty = qty.value_or(0);
    item.price = price.value_or(0);
    d.items.push_back(std::move(item));
  }
  VERBIX_TRY(auto total, r.optional<double>("total"));
  d.total = total.value_or(0);
  VERBIX_TRY(auto cashier, r.optional<std::string>("cashier"));
  d.cashier = cashier.value_or("");
  VERBIX_TRY(auto date, r.optional<std::string>("date"));
  d.date = date.value_or("");
  // From here on the fields keep their optional form, so absent stays distinct from an empty
  // string or false.
  VERBIX_TRY(d.branch, r.optional<std::string>("branch"));
  VERBIX_TRY(d.register_name, r.optional<std::string>("register"));
  VERBIX_TRY(d.receipt_number, r.optional<std::string>("receiptNumber"));
  VERBIX_TRY(d.bottom_text, r.optional<std::string>("bottomText"));
  VERBIX_TRY(d.qr_text, r.optional<std::string>("qrText"));
  VERBIX_TRY(d.qr, r.optional<bool>("qr"));
  VERBIX_TRY(d.paper_width_mm, r.optional<std::uint32_t>("paperWidthMm"));
  return d;
}

// `lines` must be present, but an empty list passes. One bad line rejects the whole receipt, so a
// partly read one is never returned.
std::expected<TextReceipt, std::string> read_text_receipt(const ArgReader& input) {
  TextReceipt t;
  VERBIX_TRY(auto lines, read_records(input, "lines", true));
  for (const auto& l : lines) {
    PrintLine line;
    VERBIX_TRY(line.text, l.required<std::string>("text"));
    VERBIX_TRY(auto bold, l.optional<bool>("bold"));
    line.bold = bold.value_or(false);
    VERBIX_TRY(line.size, read_choice(l, "size", LineSize::kNormal,
                                      {{"small", LineSize::kSmall},
                                       {"normal", LineSize::kNormal},
                                       {"large", LineSize::kLarge}},
                                      "one of small, normal, large"));
    VERBIX_TRY(
        line.align,
        read_choice(l, "align", Align::kLeft,
                    {{"left", Align::kLeft}, {"center", Align::kCenter}, {"right", Align::kRight}},
                    "one of left, center, right"));
    t.lines.push_back(std::move(line));
  }
  VERBIX_TRY(t.logo, read_image(input, "logo"));
  VERBIX_TRY(t.qr, read_image(input, "qr"));
  // The value is dropped, yet a failed read still fails the call.
  VERBIX_TRY(auto width_mm, input.optional<double>("widthMm"));  // read, not used
  (void)width_mm;
  return t;
}

// When both sources are given, the JSON list wins. In the other case the result only points into
// `attachment`, so those bytes must outlive it.
std::expected<RasterInput, std::string> read_raster_input(
    const ArgReader& input, std::span<const std::uint8_t> attachment) {
  RasterInput in;
  auto it = input.value().find("pixels");
  const bool in_json = it != input.value().end() && !it->is_null();
  // With neither source this branch is taken on purpose: the required read then produces the error
  // about `pixels`.
  if (in_json || attachment.empty()) {
    VERBIX_TRY(in.list, input.required<std::vector<std::uint8_t>>("pixels"));
  } else {
    in.attachment = attachment;
  }
  // Width and height are not compared with the number of pixel bytes. pack_raster copes with a
  // mismatch by treating missing pixels as white and ignoring extra ones.
  VERBIX_TRY(in.width, input.required<std::uint32_t>("width"));
  VERBIX_TRY(in.height, input.required<std::uint32_t>("height"));
  VERBIX_TRY(auto threshold, input.optional<std::uint8_t>("threshold"));
  in.threshold = threshold.value_or(kDefaultThreshold);
  return in;
}

}  // namespace verbix::printing
