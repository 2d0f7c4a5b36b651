// A receipt line as a sale or a held receipt sends it, read and checked: the
// line's gross is price × quantity rounded, its discount is clamped to
// [0, gross] and its total is the gross less the discount.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fields.h"
#include "store/receipt_lines.h"

namespace verbix::backend {

// The line's figures in its own currency, for display; kept in that currency's smallest unit.
inline constexpr std::string_view kCurrencyFigures[] = {"priceCurrency", "discountCurrency",
                                                        "totalCurrency"};

Checked<store::ReceiptLine> read_receipt_line(const Fields& line);

// "UZS", "USD" or "RUB" from any spelling; nullopt for anything else.
std::optional<std::string> currency_code(std::string_view text);

}  // namespace verbix::backend
