/*
 * Converts amounts between wire numbers and integers of the smallest unit. JSON integers are
 * scaled by integer arithmetic; fractional numbers and numeric text go through a double and then
 * its decimal digits. Amounts that are out of range or not numeric come back as nullopt, not as
 * zero.
 */
#include "core/money.h"

#include <charconv>
#include <cmath>

namespace verbix::backend {
namespace {

// Up to here a double holds every whole number exactly.
constexpr double kMaxExact = 9007199254740992.0;  // 2^53

std::int64_t power_of_ten(int scale) {
  std::int64_t p = 1;
  for (int i = 0; i < scale; ++i) p *= 10;
  return p;
}

}  // namespace

int currency_scale(std::string_view code) {
  return code.empty() || code == kBaseCurrency ? 0 : 2;
}

std::optional<std::int64_t> to_minor(double amount, int scale) {
  if (!std::isfinite(amount) || std::fabs(amount) >= kMaxExact) return std::nullopt;
  // Round the shortest decimal text of the number, not its binary value:
  // 0.29 is 0.28999... in binary, and 0.125 must round up, not to even.
  char text[400];
  auto [end, ec] =
      std::to_chars(text, text + sizeof text, std::fabs(amount), std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  std::string_view digits(text, static_cast<std::size_t>(end - text));
  std::size_t dot = digits.find('.');
  std::string_view whole = digits.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : digits.substr(dot + 1);
  std::int64_t minor = 0;
  for (char c : whole) minor = minor * 10 + (c - '0');
  for (int i = 0; i < scale; ++i) {
    int digit = i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0;
    minor = minor * 10 + digit;
  }
  // The first dropped digit alone decides: 0.125 at scale 2 gives 12, then the 5 makes it 13. The
  // sign is put back afterwards, so -0.125 gives -13.
  if (scale < static_cast<int>(fraction.size()) && fraction[scale] >= '5') ++minor;
  return amount < 0 ? -minor : minor;
}

std::optional<std::int64_t> to_minor(const json& amount, int scale) {
  if (amount.is_number_integer()) {
    auto whole = amount.get<std::int64_t>();
    std::int64_t p = power_of_ten(scale);
    // Dividing the limit, not multiplying the amount, keeps the test itself from overflowing.
    if (std::llabs(whole) > static_cast<std::int64_t>(kMaxExact) / p) return std::nullopt;
    return whole * p;
  }
  if (amount.is_number()) return to_minor(amount.get<double>(), scale);
  if (amount.is_string()) {
    const auto& text = amount.get_ref<const std::string&>();
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "12.5x" is refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return to_minor(value, scale);
  }
  return std::nullopt;
}

json minor_to_json(std::int64_t minor, int scale) {
  if (scale == 0) return minor;
  return static_cast<double>(minor) / static_cast<double>(power_of_ten(scale));
}

std::int64_t round_sum(double amount) {
  // Halves go up below zero too: -2.5 becomes -2, where to_minor at scale 0 gives -3.
  return static_cast<std::int64_t>(std::floor(amount + 0.5));
}

}  // namespace verbix::backend
