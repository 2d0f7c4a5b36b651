// Typed reading of request bodies and query strings. Every refusal is a 400
// "VALIDATION_ERROR" whose Russian text names the field, and whose `field`
// holds its path ("items.2.qty"), so a handler reads with
//   VERBIX_TRY(auto qty, body.required<double>("qty"));
// and never words a validation error itself.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/args.h"
#include "platform/api_error.h"

namespace verbix::backend {

class Fields {
 public:
  // A body (values keep their JSON types) or a query string (`as_text`: every
  // value is text, and numbers and flags are read from it). `object` must outlive this.
  static Fields body(const json& object);
  static Fields query(const json& object);

  template <class T>
  Checked<T> required(std::string_view key) const {
    return refine(key, reader_.required<T>(key));
  }
  // Absent and null both read as nullopt.
  template <class T>
  Checked<std::optional<T>> optional(std::string_view key) const {
    return refine(key, reader_.optional<T>(key));
  }
  template <class T>
  Checked<T> value_or(std::string_view key, T fallback) const {
    auto value = optional<T>(key);
    if (!value) return std::unexpected(std::move(value).error());
    return value->value_or(std::move(fallback));
  }

  // Non-empty text after trimming blanks.
  Checked<std::string> text(std::string_view key) const;
  // Backend ids arrive as numbers or as all-digit texts; both read as one integer above 0.
  Checked<std::int64_t> id(std::string_view key) const;
  Checked<std::optional<std::int64_t>> optional_id(std::string_view key) const;
  // An amount in whole currency units, as the currency's smallest unit (see core/money.h).
  Checked<std::int64_t> money(std::string_view key, int scale) const;
  Checked<std::optional<std::int64_t>> optional_money(std::string_view key, int scale) const;

  Checked<Fields> record(std::string_view key) const;
  // A list of objects; an absent or null key reads as an empty list.
  Checked<std::vector<Fields>> records(std::string_view key) const;

  bool has(std::string_view key) const { return reader_.has(key); }
  const json& value() const { return reader_.value(); }
  // A refusal for a rule of the caller's own: "Поле «qty» должно быть <description>".
  ApiError invalid(std::string_view key, std::string_view description) const;

 private:
  explicit Fields(ArgReader reader) : reader_(std::move(reader)) {}
  template <class T>
  Checked<T> refine(std::string_view key, std::expected<T, std::string> read) const {
    if (read) return std::move(*read);
    return std::unexpected(refusal(key, std::move(read).error()));
  }
  ApiError refusal(std::string_view key, std::string message) const;

  ArgReader reader_;
};

// An id in a nested value the way `Fields::id` reads one; nothing when it is not one.
std::optional<std::int64_t> id_value(const json& v);

}  // namespace verbix::backend
