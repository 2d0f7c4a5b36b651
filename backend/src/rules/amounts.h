// Quantities and amounts between the wire and the store. Quantities travel as
// decimal numbers (2.5 kg) and are kept as thousandths; sums travel and are kept
// as whole numbers of sum (see core/money.h for other currencies).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fields.h"

namespace verbix::backend {

inline constexpr int kQtyScale = 3;  // thousandths
// The till's quantity field stops at five integer digits: 99 999,999 units.
inline constexpr std::int64_t kMaxQtyMilli = 99'999'999;

// A quantity above zero and at most kMaxQtyMilli, in thousandths.
Checked<std::int64_t> read_qty(const Fields& fields, std::string_view key);
// 2000 → 2, 2500 → 2.5.
json qty_json(std::int64_t milli);
// For messages: "2", "2,5".
std::string qty_text(std::int64_t milli);

// A line's gross: price × quantity rounded to whole sum, halves up, never below
// 0; a product beyond 64 bits gives the largest sum, which no bound lets through.
std::int64_t line_gross(std::int64_t price, std::int64_t qty_milli);

// For messages: "137 000 сум".
std::string sum_text(std::int64_t sum);

}  // namespace verbix::backend
