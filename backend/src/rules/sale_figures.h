// A sale's money as the backend makes it, never as the till states it: each
// line's gross, discount and total, the receipt discount and total, and whether
// the payments carry that total at the rates the shop configured. Pure: the
// handler hands in the prices it trusts and the rates in force, and keeps the
// figures made here, not the till's.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "platform/api_error.h"
#include "rules/amounts.h"

namespace verbix::backend {

// The one rounding tolerance between the till's figures and these, in sum: the
// till rounds the same way, so only a sum or two of binary noise may differ.
inline constexpr std::int64_t kRoundingTolerance = 2;

// What one receipt may hold (quantities: kMaxQtyMilli). The till's editors
// stop at twelve digits of money; a receipt has far fewer lines and payments
// than these.
inline constexpr std::int64_t kMaxMoney = 999'999'999'999;  // any price, amount or total, sum
inline constexpr std::size_t kMaxSaleLines = 500;
inline constexpr std::size_t kMaxPaymentLines = 20;
inline constexpr double kMaxRate = 1'000'000;  // sum per unit of a currency

struct FigureLine {
  std::int64_t qty = 0;       // thousandths
  std::int64_t price = 0;     // sum per unit
  std::int64_t discount = 0;  // as asked; applied up to the line's gross
};

struct FigurePayment {
  std::string currency = "UZS";
  std::int64_t amount = 0;       // in the currency's smallest unit
  std::int64_t amount_base = 0;  // sum, as the till values it
  double rate = 1;               // sum per unit, as the till sends it
};

// What the till sends: the lines, the receipt discount and delivery it asks
// for, the total it claims and the payments.
struct SaleClaim {
  std::vector<FigureLine> lines;
  std::int64_t discount = 0;
  std::int64_t delivery = 0;
  std::int64_t total = 0;
  std::vector<FigurePayment> payments;
};

// Sum per unit of each foreign currency the shop takes: every rate that was in
// force while the sale could have been made (the current one among them).
using ConfiguredRates = std::map<std::string, std::vector<double>, std::less<>>;

struct SaleFigures {
  std::vector<std::int64_t> line_discount;  // applied
  std::vector<std::int64_t> line_total;     // gross less the applied discount
  std::int64_t goods = 0;                   // the sum of line totals
  std::int64_t discount = 0;                // receipt discount applied: at most `goods`
  std::int64_t delivery = 0;
  std::int64_t total = 0;  // goods − discount + delivery
  std::int64_t paid = 0;   // the payments' base amounts
};

// The receipt's figures from its lines, receipt discount and delivery (`paid`
// stays 0), or the 422 refusal naming the first figure out of bounds.
std::expected<SaleFigures, ApiError> receipt_figures(const std::vector<FigureLine>& lines,
                                                     std::int64_t discount, std::int64_t delivery);

// The receipt's figures with the payments' sum, or the 422 refusal: a figure
// out of bounds, the till's total differing from these beyond the tolerance, a
// payment valued at a rate the shop did not configure, or payments that do not
// carry the total.
std::expected<SaleFigures, ApiError> sale_figures(const SaleClaim& claim,
                                                  const ConfiguredRates& rates);

// The most a foreign payment's base amount may stray from its amount at a
// configured rate through the till's own rounding, in sum: half a sum per unit
// (rates are whole sum), half a cent per receipt line (each line's figure is
// rounded to the cent) and 0.3 % for valuing a single line at the total and
// handing a rounding gap to the last line.
double foreign_rounding_allowance(double units, double rate, std::size_t receipt_lines);

}  // namespace verbix::backend
