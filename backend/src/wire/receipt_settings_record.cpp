/*
 * Builds a complete default settings record and overlays what a till sent onto an existing one.
 * The key tables below drive both the copying and the value checks, so a key missing from them is
 * not read unless the merge names it itself. Reading goes through Fields, and the first field that
 * fails ends the merge with its error. Flat fields are replaced one by one, while layouts and
 * template rows are replaced whole.
 */
#include "wire/receipt_settings_record.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "common/try.h"

namespace verbix::backend {
namespace {

constexpr std::array kTexts{
    "organizationName", "topText", "bottomText", "logoUrl", "qrUrl", "address", "stir", "phone",
    "telegram",         "website", "qrText"};
constexpr std::array kFlags{"showLogo", "showCustomQr", "showTopText", "showBottomText",
                            "boldText"};
constexpr std::array kLists{"blockOrder", "hiddenBlocks", "hiddenFields"};
constexpr std::array kLayoutSizes{"widthMm", "heightMm",     "offsetX",
                                  "offsetY", "widthPercent", "heightPx"};
constexpr std::array kRowTexts{"type", "size", "align", "text", "source", "label"};
constexpr std::array kRowFlags{"visible", "bold"};
constexpr std::array kLayouts{"logoLayout", "qrLayout"};
constexpr std::array kLanguages{"uz", "uzc", "ru", "en"};
constexpr std::array kPaperWidths{58, 80, 100};

// The starting size is in millimetres with no offset; widthPercent and heightPx get no default and
// appear in a layout only when sent.
json layout(double width_mm, double height_mm) {
  return {{"widthMm", width_mm},
          {"heightMm", height_mm},
          {"offsetX", 0},
          {"offsetY", 0},
          {"fit", "contain"}};
}

// Copies `key` into `out` when it was sent, as a T.
template <class T>
Checked<> copy_field(const Fields& sent, std::string_view key, json& out) {
  // Two layers come back: the outer one holds the error for a bad value, the inner one is empty
  // when there is nothing to copy. Hence the double dereference below.
  auto value = sent.optional<T>(key);
  if (!value) return std::unexpected(value.error());
  if (*value) out[std::string(key)] = **value;
  return {};
}

// Stops at the first bad field. Keys copied before it stay in `out`, so a caller must drop `out`
// on error, as the functions below do by returning the error instead.
template <class T, std::size_t N>
Checked<> copy_fields(const Fields& sent, const std::array<const char*, N>& keys, json& out) {
  for (const char* key : keys) {
    VERBIX_TRY_VOID(copy_field<T>(sent, key, out));
  }
  return {};
}

// Starts from an empty object, not from the stored layout: sending just {"widthMm": 40} gives a
// layout with that one key and no height or fit.
Checked<json> read_layout(const Fields& layout) {
  json out = json::object();
  VERBIX_TRY_VOID(copy_fields<double>(layout, kLayoutSizes, out));
  VERBIX_TRY_VOID(copy_field<std::string>(layout, "fit", out));
  return out;
}

Checked<json> read_template_row(const Fields& row) {
  json out = json::object();
  VERBIX_TRY_VOID(copy_fields<std::string>(row, kRowTexts, out));
  VERBIX_TRY_VOID(copy_fields<bool>(row, kRowFlags, out));
  return out;
}

// An explicit null counts as not sent. The presence check comes first so that the index is not
// applied to a missing key.
bool given(const Fields& sent, std::string_view key) {
  return sent.has(key) && !sent.value()[std::string(key)].is_null();
}

}  // namespace

json default_receipt_settings(const std::string& organisation_name, const std::string& address) {
  json record = json::object();
  // Blanks the texts first; the name and address must be set after this loop or they would be
  // wiped.
  for (const char* key : kTexts) record[key] = "";
  record["organizationName"] = organisation_name;
  record["address"] = address;
  record["showLogo"] = false;
  record["showCustomQr"] = false;
  record["showTopText"] = true;
  record["showBottomText"] = true;
  record["boldText"] = false;
  record["paperWidthMm"] = 58;
  record["logoLayout"] = layout(34, 18);
  record["qrLayout"] = layout(26, 26);
  record["blockOrder"] = {"logo",  "topText", "organization", "receiptInfo", "cashier",
                          "items", "totals",  "payment",      "bottomText",  "qr"};
  record["hiddenBlocks"] = json::array();
  record["hiddenFields"] = json::array();
  record["templateRows"] = json::array();
  record["receiptLanguage"] = "uz";
  return record;
}

// `base` is taken by value, so an error halfway through discards the partly merged copy and leaves
// the caller's record as it was.
Checked<json> merge_receipt_settings(json base, const Fields& sent) {
  VERBIX_TRY_VOID(copy_fields<std::string>(sent, kTexts, base));
  VERBIX_TRY_VOID(copy_fields<bool>(sent, kFlags, base));
  VERBIX_TRY_VOID(copy_fields<std::vector<std::string>>(sent, kLists, base));

  VERBIX_TRY(std::optional<std::int64_t> width, sent.optional<std::int64_t>("paperWidthMm"));
  if (width) {
    // The type check alone would let 72 through; the value must be in the table, and otherwise the
    // stored width is not touched.
    if (std::ranges::find(kPaperWidths, *width) == kPaperWidths.end()) {
      return std::unexpected(sent.invalid("paperWidthMm", "шириной бумаги 58, 80 или 100 мм"));
    }
    base["paperWidthMm"] = *width;
  }

  VERBIX_TRY(std::optional<std::string> language, sent.optional<std::string>("receiptLanguage"));
  if (language) {
    if (std::ranges::find(kLanguages, *language) == kLanguages.end()) {
      return std::unexpected(sent.invalid("receiptLanguage", "одним из языков uz, uzc, ru, en"));
    }
    base["receiptLanguage"] = *language;
  }

  // Unlike the flat fields, a sent layout takes the place of the stored one as a whole. A null or
  // absent layout keeps what the base has.
  for (const char* key : kLayouts) {
    if (!given(sent, key)) continue;
    VERBIX_TRY(Fields fields, sent.record(key));
    VERBIX_TRY(json read, read_layout(fields));
    base[key] = std::move(read);
  }

  // The sent list replaces the stored rows: an empty list clears them, and one bad row refuses the
  // whole merge.
  if (given(sent, "templateRows")) {
    VERBIX_TRY(std::vector<Fields> rows, sent.records("templateRows"));
    json out = json::array();
    for (const Fields& row : rows) {
      VERBIX_TRY(json read, read_template_row(row));
      out.push_back(std::move(read));
    }
    base["templateRows"] = std::move(out);
  }
  return base;
}

}  // namespace verbix::backend
