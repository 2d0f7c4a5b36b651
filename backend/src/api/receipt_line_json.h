// A receipt line on the wire: read from a sale or a held receipt, and written
// back as the sale item record the till reads.
#pragma once

#include "api/fields.h"
#include "store/receipt_lines.h"

namespace verbix::backend {

// Amounts are whole sum; the line's gross is price × quantity rounded, its
// discount is clamped to [0, gross] and its total is the gross less the discount.
Checked<store::ReceiptLine> read_receipt_line(const Fields& line);
json receipt_line_json(const store::ReceiptLine& line);

// "UZS", "USD" or "RUB" from any spelling; nullopt for anything else.
std::optional<std::string> currency_code(std::string_view text);

}  // namespace verbix::backend
