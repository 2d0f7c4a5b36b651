/*
 * Recomputes a receipt from its lines and holds the till's claim against the result.
 * receipt_figures builds goods, discount, delivery and total; sale_figures then compares the
 * claimed total, has payments_paid weigh the payments against the configured rates, and compares
 * the sum paid. The first check that fails ends the work with its refusal. Range checks come
 * before the arithmetic that relies on them, so their order matters. The figures returned are the
 * computed ones, not the claimed ones.
 */
#include "rules/sale_figures.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "common/try.h"
#include "core/money.h"
#include "rules/amounts.h"

namespace verbix::backend {
namespace {

ApiError refuse(std::string code, std::string message) {
  return ApiError::unprocessable(std::move(code), std::move(message));
}

ApiError too_large(const std::string& what) {
  return refuse("AMOUNT_OUT_OF_RANGE",
                what + " вне допустимого диапазона: не больше " + sum_text(kMaxMoney) + ".");
}

// Signed overflow is undefined in C++, so the builtin detects it and the callers turn nullopt into
// AMOUNT_OUT_OF_RANGE.
std::optional<std::int64_t> checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

bool in_money_range(std::int64_t value) {
  return value >= 0 && value <= kMaxMoney;
}

// "$12,50", "1 400 ₽", "137 000 сум".
std::string money_text(std::int64_t minor, const std::string& currency) {
  if (currency == "UZS") return sum_text(minor);
  // Foreign amounts are in hundredths. sum_text formats the whole part, and its " сум" ending is
  // cut off by byte length, since Cyrillic letters take more than one byte in UTF-8.
  std::string whole = sum_text(minor / 100);
  whole.resize(whole.size() - std::string(" сум").size());
  if (minor % 100 != 0) {
    // Adding 100 keeps the leading zero: 1205 gives 105, then "05", so the text reads "$12,05".
    std::string cents = std::to_string(100 + minor % 100).substr(1);
    whole += "," + cents;
  }
  return currency == "USD" ? "$" + whole : whole + " ₽";
}

// For messages only. llround needs a finite value, so check_foreign tests the till's rate before
// it comes here.
std::string rate_text(double rate) {
  return sum_text(static_cast<std::int64_t>(std::llround(rate)));
}

// Appends the line's discount and total to `out` and returns its net. Lines must be passed in
// order, so that index i in both vectors stays line i of the receipt.
std::expected<std::int64_t, ApiError> line_figures(const FigureLine& line, std::size_t position,
                                                   SaleFigures& out) {
  const std::string which = "Позиция " + std::to_string(position + 1);
  if (line.qty <= 0 || line.qty > kMaxQtyMilli) {
    return std::unexpected(
        refuse("QTY_OUT_OF_RANGE", which + ": количество " + qty_text(line.qty) +
                                       " вне допустимого диапазона (от 0,001 до " +
                                       qty_text(kMaxQtyMilli) + ")."));
  }
  if (!in_money_range(line.price)) return std::unexpected(too_large(which + ": цена"));
  if (!in_money_range(line.discount)) return std::unexpected(too_large(which + ": скидка"));
  std::int64_t thousandths = 0;
  // The quantity is in thousandths, so 20000 × 1500 is 30 000 000, or 30000 for one and a half
  // units. The product is tested here before line_gross works on the same numbers.
  if (__builtin_mul_overflow(line.price, line.qty, &thousandths) ||
      thousandths / 1000 > kMaxMoney) {
    return std::unexpected(too_large(which + ": сумма"));
  }
  const std::int64_t gross = line_gross(line.price, line.qty);
  // A discount above the gross is cut to it, not refused, so a line's net is never negative.
  const std::int64_t discount = std::min(line.discount, gross);
  out.line_discount.push_back(discount);
  out.line_total.push_back(gross - discount);
  return gross - discount;
}

// The closest configured rate to the till's for this amount.
double nearest_rate(const std::vector<double>& rates, double rate) {
  // The list must not be empty, or this would dereference end(); check_foreign makes sure of that.
  // With rates 12600 and 12700, a till rate of 12640 picks 12600; on a tie the earlier entry wins.
  return *std::min_element(rates.begin(), rates.end(), [&](double a, double b) {
    return std::fabs(a - rate) < std::fabs(b - rate);
  });
}

Checked<> check_foreign(const FigurePayment& p, const ConfiguredRates& rates,
                        std::size_t receipt_lines) {
  const std::string amount = money_text(p.amount, p.currency);
  // NaN would slip through both comparisons, so isfinite has to be asked as well.
  if (!std::isfinite(p.rate) || p.rate <= 0 || p.rate > kMaxRate) {
    return std::unexpected(
        refuse("EXCHANGE_RATE_INVALID",
               "Курс оплаты " + amount + " вне допустимого диапазона. Обновите курсы валют."));
  }
  auto configured = rates.find(p.currency);
  if (configured == rates.end() || configured->second.empty()) {
    return std::unexpected(
        refuse("CURRENCY_NOT_ACCEPTED",
               "Магазин не принимает оплату в " + p.currency + ". Выберите другую валюту."));
  }
  const double units = static_cast<double>(p.amount) / 100.0;
  const double rate = nearest_rate(configured->second, p.rate);
  // The gap between the rates is weighed by the amount paid, so a small payment tolerates a wider
  // gap. For 10 units at 12600 on a one-line receipt the allowance is at least 5 + 378 + 126 =
  // 509, so a till rate of 12650, 500 off in all, passes.
  const double allowance = foreign_rounding_allowance(units, rate, receipt_lines);
  if (std::fabs(units * (p.rate - rate)) > allowance) {
    return std::unexpected(refuse("EXCHANGE_RATE_NOT_CONFIGURED",
                                  "Курс " + rate_text(p.rate) + " за " + p.currency + " в оплате " +
                                      amount + " не совпадает с курсом магазина " +
                                      rate_text(rate) +
                                      ". Обновите курсы валют и повторите оплату."));
  }
  // Only counting too much is refused here: 10 units at 12600 are worth 126000 and may count for
  // that plus the allowance. Counting too little shows up later, when the sum paid is compared
  // with the total.
  const double worth = units * rate;
  // Nothing paid counts as nothing, whatever the rounding.
  if (static_cast<double>(p.amount_base) > (p.amount > 0 ? worth + allowance : 0.0)) {
    return std::unexpected(refuse(
        "PAYMENT_OVERVALUED", "Оплата " + amount + " засчитана как " + sum_text(p.amount_base) +
                                  ", а по курсу магазина это " +
                                  sum_text(static_cast<std::int64_t>(std::llround(worth))) + "."));
  }
  return {};
}

// Half a sum per unit is what rounding a rate to whole sums can shift. To it comes 0.3% of the
// worth, or kRoundingTolerance if that is larger.
double rate_rounding(double units, double rate) {
  return 0.5 * units + std::max(static_cast<double>(kRoundingTolerance), 0.003 * units * rate);
}

// Half a cent for each receipt line and one more, in sums: at 12600 a three-line receipt gets 63 ×
// 4 = 252.
double cents_rounding(double rate, std::size_t receipt_lines) {
  return 0.005 * rate * static_cast<double>(receipt_lines + 1);
}

// Checks the payments one by one and then together, and only after that adds up their base amounts
// as the sum paid.
std::expected<std::int64_t, ApiError> payments_paid(const SaleClaim& claim,
                                                    const ConfiguredRates& rates) {
  if (claim.payments.size() > kMaxPaymentLines) {
    return std::unexpected(
        refuse("PAYMENT_LINES_LIMIT", "В чеке " + std::to_string(claim.payments.size()) +
                                          " строк оплаты, допустимо не больше " +
                                          std::to_string(kMaxPaymentLines) + "."));
  }
  // Together the payments may count above their worth only by the till's
  // rounding: each foreign payment's own, and the cents of the receipt's lines
  // once per currency (they land on one payment, whichever covers the rest).
  // That rounding gap may sit on any line, the last sum line included.
  double excess = 0;
  // Only foreign payments add slack, so a receipt paid wholly in UZS may not count even 1 above
  // its amounts.
  double slack = 0;
  std::set<std::string> cents_counted;
  for (const FigurePayment& p : claim.payments) {
    if (!in_money_range(p.amount)) return std::unexpected(too_large("Сумма оплаты"));
    if (!in_money_range(p.amount_base)) return std::unexpected(too_large("Сумма оплаты в сумах"));
    if (p.currency == "UZS") {
      // A payment counted below its worth adds 0, so it cannot offset another one counted above.
      excess += std::max(0.0, static_cast<double>(p.amount_base - p.amount));
      continue;
    }
    // Must come before the lookup below: it refuses a currency without configured rates, for which
    // rates.at would throw and nearest_rate would have nothing to pick from.
    VERBIX_TRY_VOID(check_foreign(p, rates, claim.lines.size()));
    const double units = static_cast<double>(p.amount) / 100.0;
    const double rate = nearest_rate(rates.at(p.currency), p.rate);
    excess += std::max(0.0, static_cast<double>(p.amount_base) - units * rate);
    slack += rate_rounding(units, rate);
    // The amount is tested first, so a payment of 0 does not use up its currency's share of cents.
    // insert reports true only the first time, so two USD payments get that share once.
    if (p.amount > 0 && cents_counted.insert(p.currency).second) {
      slack += cents_rounding(rate, claim.lines.size());
    }
  }
  // Two USD payments that each use their full allowance pass check_foreign but fail here, because
  // together they hold the cents share twice and the slack has it once.
  if (excess > slack) {
    return std::unexpected(refuse(
        "PAYMENT_OVERVALUED", "Оплаты засчитаны на " +
                                  sum_text(static_cast<std::int64_t>(std::llround(excess))) +
                                  " больше, чем они стоят по курсу магазина. Проверьте оплату."));
  }
  std::int64_t paid = 0;
  for (const FigurePayment& p : claim.payments) {
    auto sum = checked_add(paid, p.amount_base);
    if (!sum) return std::unexpected(too_large("Сумма оплат"));
    paid = *sum;
  }
  return paid;
}

}  // namespace

double foreign_rounding_allowance(double units, double rate, std::size_t receipt_lines) {
  return rate_rounding(units, rate) + cents_rounding(rate, receipt_lines);
}

std::expected<SaleFigures, ApiError> receipt_figures(const std::vector<FigureLine>& lines,
                                                     std::int64_t discount, std::int64_t delivery) {
  if (lines.empty() || lines.size() > kMaxSaleLines) {
    return std::unexpected(
        refuse("SALE_LINES_LIMIT",
               "В чеке должно быть от 1 до " + std::to_string(kMaxSaleLines) + " позиций."));
  }
  SaleFigures out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto net = line_figures(lines[i], i, out);
    if (!net) return std::unexpected(net.error());
    auto goods = checked_add(out.goods, *net);
    // The limit is tested after each line, so the running sum stays in range before the next one
    // is added.
    if (!goods || *goods > kMaxMoney) return std::unexpected(too_large("Сумма позиций чека"));
    out.goods = *goods;
  }
  if (!in_money_range(discount)) return std::unexpected(too_large("Скидка на чек"));
  if (!in_money_range(delivery)) return std::unexpected(too_large("Доставка"));
  // A discount of 60000 on goods of 50000 is cut to 50000; with 15000 of delivery the total is
  // 15000. The total therefore never falls below the delivery.
  out.discount = std::min(discount, out.goods);
  out.delivery = delivery;
  auto total = checked_add(out.goods - out.discount, out.delivery);
  if (!total || *total > kMaxMoney) return std::unexpected(too_large("Итог чека"));
  out.total = *total;
  return out;
}

std::expected<SaleFigures, ApiError> sale_figures(const SaleClaim& claim,
                                                  const ConfiguredRates& rates) {
  auto figures = receipt_figures(claim.lines, claim.discount, claim.delivery);
  if (!figures) return figures;
  SaleFigures& out = *figures;
  if (!in_money_range(claim.total)) return std::unexpected(too_large("Итог чека"));
  // Both totals are within the money range by now, so the subtraction cannot overflow. A small
  // difference is accepted, but out.total keeps the computed value.
  if (std::llabs(claim.total - out.total) > kRoundingTolerance) {
    return std::unexpected(
        refuse("SALE_TOTAL_MISMATCH",
               "Итог чека " + sum_text(claim.total) + " не совпадает с расчётом сервера " +
                   sum_text(out.total) +
                   " (позиции, скидка и доставка). Обновите каталог и проверьте чек."));
  }

  auto paid = payments_paid(claim, rates);
  if (!paid) return std::unexpected(paid.error());
  out.paid = *paid;
  // Without this check, a total no larger than kRoundingTolerance would pass the comparison below
  // with no payment at all. A receipt that comes to 0 needs none.
  if (claim.payments.empty() && out.total > 0) {
    return std::unexpected(refuse(
        "PAYMENT_REQUIRED", "Чек на " + sum_text(out.total) + " не оплачен: добавьте оплату."));
  }
  // The sum paid is compared with the computed total, not the claimed one, so the two tolerances
  // do not add up.
  if (std::llabs(out.paid - out.total) > kRoundingTolerance) {
    return std::unexpected(refuse("PAYMENT_TOTAL_MISMATCH", "Сумма оплат " + sum_text(out.paid) +
                                                                " расходится с итогом чека " +
                                                                sum_text(out.total) +
                                                                ". Проверьте оплату."));
  }
  return out;
}

}  // namespace verbix::backend
