// Money is stored as an exact integer of the currency's smallest unit: whole
// sum for UZS (it has no smaller coin in use), cents for USD and RUB. The wire
// carries amounts as JSON numbers in whole currency units ("12.5" dollars); they
// become integers once, here, and never pass through binary floating point in
// the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/json.h"

namespace verbix::backend {

inline constexpr std::string_view kBaseCurrency = "UZS";

// Decimal places kept for a currency: 0 for UZS, 2 for the others.
int currency_scale(std::string_view code);

// An amount in whole units to the smallest unit, rounded to the nearest with
// halves away from zero; nullopt for NaN, infinity or a value beyond ±2^53.
std::optional<std::int64_t> to_minor(double amount, int scale);
// A JSON number (or numeric text) to the smallest unit.
std::optional<std::int64_t> to_minor(const json& amount, int scale);

// The wire form: an integer when the scale is 0, else a number with that many decimals.
json minor_to_json(std::int64_t minor, int scale);

// Rounds a whole-sum amount the way the till does: nearest, halves up.
std::int64_t round_sum(double amount);

}  // namespace verbix::backend
