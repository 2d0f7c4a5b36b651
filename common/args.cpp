/*
 * Turns members of a JSON object into typed values or an error text. A lookup goes through find(),
 * and the value found is passed to the convert() specialization for the wanted type; booleans and
 * numbers first go through effective(), which parses text when the options ask for it. Refusals
 * are built by missing() and invalid(), which work out the key path and call the wording's
 * function pointers. A reader holds only a pointer to its object, and record() makes child readers
 * that point into the same JSON tree and keep the command and options.
 */
#include "common/args.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace verbix {
namespace {

// Static, so a reader made from a non-object can keep pointing at it for as long as it lives.
const json& empty_object() {
  static const json kEmpty = json::object();
  return kEmpty;
}

// kOther has no phrase of its own: command_invalid() puts the caller's description in its place
// before calling here.
std::string_view english(Expected expected) {
  switch (expected) {
    case Expected::kBoolean: return "a boolean";
    case Expected::kString: return "a string";
    case Expected::kNumber: return "a number";
    case Expected::kInt64: return "a 64-bit integer";
    case Expected::kUInt64: return "an unsigned 64-bit integer";
    case Expected::kInt32: return "a 32-bit integer";
    case Expected::kUInt32: return "an unsigned 32-bit integer";
    case Expected::kByte: return "an integer from 0 to 255";
    case Expected::kObject: return "an object";
    case Expected::kByteList: return "a list of bytes";
    case Expected::kStringList: return "a list of strings";
    case Expected::kOther: break;
  }
  return "a value";
}

std::string command_missing(std::string_view command, std::string_view path) {
  return "invalid args for command " + std::string(command) + ": missing required key " +
         std::string(path);
}

// For command "open", path "opts.id" and kInt32 with a string found, the text is "invalid args for
// command open: key opts.id must be a 32-bit integer, got string".
std::string command_invalid(std::string_view command, std::string_view path, Expected expected,
                            std::string_view description, std::string_view got) {
  std::string_view what = expected == Expected::kOther ? description : english(expected);
  return "invalid args for command " + std::string(command) + ": key " + std::string(path) +
         " must be " + std::string(what) + ", got " + std::string(got);
}

// The whole text must be one number: "12abc" stops early and is refused, as are an empty text,
// leading spaces and a value that overflows T.
template <class T>
std::optional<T> number_from_text(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

const ArgWording kCommandWording{command_missing, command_invalid};

// A null pointer stands for an absent key and gives "nothing", while a JSON null gives "null", so
// invalid() can pass the result of find() straight in.
std::string_view json_type_name(const json* value) {
  if (value == nullptr) return "nothing";
  const json& v = *value;
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean";
    case json::value_t::string: return "string";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    case json::value_t::number_float: return "number";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer";
    default: return "value";
  }
}

namespace {

// An integer value in [lo, hi]; floats with no fractional part are integers too,
// since the page's JSON has only one number type.
template <class T>
std::optional<T> integer_in_range(const json& v) {
  // Tested first because is_number_integer() is also true for unsigned values, and one above the
  // int64 maximum would not survive the signed read below.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      // Negative values must go before the cast to unsigned, which would turn -1 into a huge
      // positive number.
      if (i < 0) return std::nullopt;
      if (static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max()) return std::nullopt;
    } else {
      if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
        return std::nullopt;
    }
    return static_cast<T>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The round trip through an integer drops any fraction: 3.0 comes back equal and passes, 3.5
    // comes back as 3 and is refused.
    if (d != static_cast<double>(static_cast<std::int64_t>(d))) return std::nullopt;
    if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
        d > static_cast<double>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(d);
  }
  return std::nullopt;
}

}  // namespace

ArgReader::ArgReader(std::string_view command, const json& object, std::string path)
    : ArgReader(command, object, std::move(path), Options{}) {}

ArgReader::ArgReader(std::string_view context, const json& object, std::string path,
                     Options options)
    : command_(context),
      object_(object.is_object() ? &object : &empty_object()),
      path_(std::move(path)),
      options_(options) {}

// Tries the narrowest reading first. "42" becomes a signed integer, "18446744073709551615"
// overflows that and becomes unsigned, and "1e3" becomes the double 1000.0, which
// integer_in_range() still accepts as 1000. Text that fits nothing is returned unchanged, so the
// conversion then refuses it as a string.
json ArgReader::effective(const json& v) const {
  if (!options_.values_as_text || !v.is_string()) return v;
  const auto& text = v.get_ref<const std::string&>();
  if (text == "true") return true;
  if (text == "false") return false;
  if (auto i = number_from_text<std::int64_t>(text)) return *i;
  if (auto u = number_from_text<std::uint64_t>(text)) return *u;
  // from_chars also parses "inf" and "nan"; those stay text.
  if (auto d = number_from_text<double>(text); d && std::isfinite(*d)) return *d;
  return v;
}

// Null means the key is absent; a key holding JSON null gives a valid pointer. The pointer leads
// into the caller's object and is not owned here.
const json* ArgReader::find(std::string_view key) const {
  auto it = object_->find(key);
  return it == object_->end() ? nullptr : &*it;
}

// Nested readers carry their parent's path, so key "id" under "opts" is reported as "opts.id".
std::string ArgReader::path(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::string ArgReader::missing(std::string_view key) const {
  return options_.wording->missing(command_, path(key));
}

// Looks the key up again to name the stored type, so a query text such as "abc" read as a number
// is reported as a string.
std::string ArgReader::invalid(std::string_view key, Expected expected) const {
  return options_.wording->invalid(command_, path(key), expected, {}, json_type_name(find(key)));
}

std::string ArgReader::invalid(std::string_view key, std::string_view description) const {
  return options_.wording->invalid(command_, path(key), Expected::kOther, description,
                                   json_type_name(find(key)));
}

std::expected<ArgReader, std::string> ArgReader::record(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr) return std::unexpected(missing(key));
  if (!v->is_object()) return std::unexpected(invalid(key, Expected::kObject));
  // The child points into this reader's JSON, so it is bound to the lifetime of the same root
  // object.
  return ArgReader(command_, *v, path(key), options_);
}

std::expected<std::optional<ArgReader>, std::string> ArgReader::optional_record(
    std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<ArgReader>{};
  if (!v->is_object()) return std::unexpected(invalid(key, Expected::kObject));
  return std::optional<ArgReader>{ArgReader(command_, *v, path(key), options_)};
}

// Copies the value as stored, so text stays text even with values_as_text.
std::expected<json, std::string> ArgReader::required_any(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr) return std::unexpected(missing(key));
  return *v;
}

template <>
std::expected<bool, std::string> ArgReader::convert<bool>(const json& v,
                                                          std::string_view key) const {
  json e = effective(v);
  if (!e.is_boolean()) return std::unexpected(invalid(key, Expected::kBoolean));
  return e.get<bool>();
}

template <>
std::expected<std::string, std::string> ArgReader::convert<std::string>(
    const json& v, std::string_view key) const {
  // Checks the raw value, not effective(): a query text "42" or "true" asked for as a string must
  // stay a string.
  if (!v.is_string()) return std::unexpected(invalid(key, Expected::kString));
  return v.get<std::string>();
}

template <>
std::expected<double, std::string> ArgReader::convert<double>(const json& v,
                                                              std::string_view key) const {
  json e = effective(v);
  if (!e.is_number()) return std::unexpected(invalid(key, Expected::kNumber));
  return e.get<double>();
}

// One body serves each integer width; the range check comes from T, and the second argument only
// chooses the words of the refusal.
#define VERBIX_INTEGER_CONVERT(T, what)                                                            \
  template <>                                                                                      \
  std::expected<T, std::string> ArgReader::convert<T>(const json& v, std::string_view key) const { \
    if (auto i = integer_in_range<T>(effective(v))) return *i;                                     \
    return std::unexpected(invalid(key, what));                                                    \
  }
VERBIX_INTEGER_CONVERT(std::int64_t, Expected::kInt64)
VERBIX_INTEGER_CONVERT(std::uint64_t, Expected::kUInt64)
VERBIX_INTEGER_CONVERT(std::int32_t, Expected::kInt32)
VERBIX_INTEGER_CONVERT(std::uint32_t, Expected::kUInt32)
VERBIX_INTEGER_CONVERT(std::uint8_t, Expected::kByte)
#undef VERBIX_INTEGER_CONVERT

template <>
std::expected<std::vector<std::uint8_t>, std::string> ArgReader::convert<std::vector<std::uint8_t>>(
    const json& v, std::string_view key) const {
  if (!v.is_array()) return std::unexpected(invalid(key, Expected::kByteList));
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    // Elements skip effective(), so "7" inside a list is refused even with values_as_text, while
    // 7.0 passes. One bad element fails the whole list, and the message names the list's key, not
    // the position.
    auto b = integer_in_range<std::uint8_t>(e);
    if (!b) return std::unexpected(invalid(key, Expected::kByteList));
    out.push_back(*b);
  }
  return out;
}

template <>
std::expected<std::vector<std::string>, std::string> ArgReader::convert<std::vector<std::string>>(
    const json& v, std::string_view key) const {
  if (!v.is_array()) return std::unexpected(invalid(key, Expected::kStringList));
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) return std::unexpected(invalid(key, Expected::kStringList));
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Hands back the raw value and cannot fail, so the key is not needed for a message.
template <>
std::expected<json, std::string> ArgReader::convert<json>(const json& v, std::string_view) const {
  return v;
}

}  // namespace verbix
