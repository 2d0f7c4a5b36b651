/*
 * Converts quantities and sums between JSON bodies, the kept integers and message text. Incoming
 * quantities pass read_qty, which reuses qty_text to name the limit in its refusal; the formatters
 * and line_gross do no range check of their own.
 */
#include "rules/amounts.h"

#include <limits>

#include "common/try.h"
#include "core/money.h"

namespace verbix::backend {

Checked<std::int64_t> read_qty(const Fields& fields, std::string_view key) {
  if (!fields.has(key)) return std::unexpected(fields.invalid(key, "количеством больше нуля"));
  auto milli = to_minor(fields.value()[std::string(key)], kQtyScale);
  if (!milli || *milli <= 0) return std::unexpected(fields.invalid(key, "количеством больше нуля"));
  if (*milli > kMaxQtyMilli) {
    return std::unexpected(fields.invalid(key, "количеством не больше " + qty_text(kMaxQtyMilli)));
  }
  return *milli;
}

json qty_json(std::int64_t milli) {
  if (milli % 1000 == 0) return milli / 1000;
  return minor_to_json(milli, kQtyScale);
}

std::string qty_text(std::int64_t milli) {
  std::int64_t magnitude = milli < 0 ? -milli : milli;
  std::string text = (milli < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  std::int64_t fraction = magnitude % 1000;
  if (fraction != 0) {
    // Adding 1000 keeps the leading zeros: 1050 leaves fraction 50, "1050" is cut to "050" and
    // then "05", so the text is "1,05".
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "," + digits;
  }
  return text;
}

std::int64_t line_gross(std::int64_t price, std::int64_t qty_milli) {
  std::int64_t thousandths = 0;
  if (__builtin_mul_overflow(price, qty_milli, &thousandths)) {
    // Only factors of equal sign overflow upwards; with opposite signs the product is negative and
    // gives 0.
    return (price < 0) == (qty_milli < 0) ? std::numeric_limits<std::int64_t>::max() / 1000 : 0;
  }
  if (thousandths <= 0) return 0;
  return (thousandths + 500) / 1000;
}

std::string sum_text(std::int64_t sum) {
  std::string digits = std::to_string(sum < 0 ? -sum : sum);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in where the digits left are a multiple of three.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
    grouped += digits[i];
  }
  return (sum < 0 ? "-" : "") + grouped + " сум";
}

}  // namespace verbix::backend
