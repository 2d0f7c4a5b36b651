/*
 * Turns the JSON arguments of a command into typed C++ values, or into an error message that names
 * the command and the dotted path of the offending key. A reader borrows the JSON object it reads
 * and copies none of it, so that object must outlive the reader and any nested reader made from
 * it. Lookups go through find, and the convert specialisations check the JSON type strictly before
 * reading a value, reporting a mismatch through invalid.
 */
#include "core/args.h"

#include <limits>

namespace verbix {
namespace {

// Static because readers keep the address: a temporary would leave them pointing at a dead object.
const json& empty_object() {
  static const json kEmpty = json::object();
  return kEmpty;
}

std::string_view type_name(const json& v) {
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

// An integer value in [lo, hi]; floats with no fractional part are integers too,
// since the page's JSON has only one number type.
template <class T>
std::optional<T> integer_in_range(const json& v) {
  // Tested first because is_number_integer is true for unsigned values too, and reading one above
  // the signed 64-bit maximum as int64_t would turn it negative.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    // The sign test has to precede the cast: for uint64_t, -1 would become 18446744073709551615
    // and pass the maximum test.
    if constexpr (std::is_unsigned_v<T>) {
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
    if (d != static_cast<double>(static_cast<std::int64_t>(d))) return std::nullopt;
    if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
        d > static_cast<double>(std::numeric_limits<T>::max()))
      return std::nullopt;
    return static_cast<T>(d);
  }
  return std::nullopt;
}

}  // namespace

// Arguments that are not an object, such as null or an array, are read as an empty object, so
// required keys are then reported as missing.
ArgReader::ArgReader(std::string_view command, const json& object, std::string path)
    : command_(command),
      object_(object.is_object() ? &object : &empty_object()),
      path_(std::move(path)) {}

// Null means the key is absent; a key holding JSON null gives a non-null pointer. The pointer
// leads into the borrowed object.
const json* ArgReader::find(std::string_view key) const {
  auto it = object_->find(key);
  return it == object_->end() ? nullptr : &*it;
}

// The top-level reader has an empty path, so its keys stand alone; below a record "input", key
// "id" reads "input.id".
std::string ArgReader::path(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::string ArgReader::missing(std::string_view key) const {
  return "invalid args for command " + command_ + ": missing required key " + path(key);
}

// Looks the key up again to name the type it found. For a list with one bad element that is the
// list's own type: ["a", 1] read as strings ends in "got array".
std::string ArgReader::invalid(std::string_view key, std::string_view expected) const {
  const json* v = find(key);
  return "invalid args for command " + command_ + ": key " + path(key) + " must be " +
         std::string(expected) + ", got " + std::string(v ? type_name(*v) : "nothing");
}

// JSON null counts as a wrong type here, not as a missing key. The nested reader points into this
// reader's object.
std::expected<ArgReader, std::string> ArgReader::record(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr) return std::unexpected(missing(key));
  if (!v->is_object()) return std::unexpected(invalid(key, "an object"));
  return ArgReader(command_, *v, path(key));
}

// An absent key and JSON null both succeed with an empty optional; another non-object value is
// still an error.
std::expected<std::optional<ArgReader>, std::string> ArgReader::optional_record(
    std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr || v->is_null()) return std::optional<ArgReader>{};
  if (!v->is_object()) return std::unexpected(invalid(key, "an object"));
  return std::optional<ArgReader>{ArgReader(command_, *v, path(key))};
}

// Only absence fails: JSON null is accepted and returned like other values, as a copy.
std::expected<json, std::string> ArgReader::required_any(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr) return std::unexpected(missing(key));
  return *v;
}

template <>
std::expected<bool, std::string> ArgReader::convert<bool>(const json& v,
                                                          std::string_view key) const {
  if (!v.is_boolean()) return std::unexpected(invalid(key, "a boolean"));
  return v.get<bool>();
}

template <>
std::expected<std::string, std::string> ArgReader::convert<std::string>(
    const json& v, std::string_view key) const {
  if (!v.is_string()) return std::unexpected(invalid(key, "a string"));
  return v.get<std::string>();
}

// Integers are accepted as well; those beyond 2^53 may be rounded.
template <>
std::expected<double, std::string> ArgReader::convert<double>(const json& v,
                                                              std::string_view key) const {
  if (!v.is_number()) return std::unexpected(invalid(key, "a number"));
  return v.get<double>();
}

// Defines one convert specialisation per integer type; the second argument is the wording for the
// error, so it has to agree with the range of T.
#define VERBIX_INTEGER_CONVERT(T, what)                                                            \
  template <>                                                                                      \
  std::expected<T, std::string> ArgReader::convert<T>(const json& v, std::string_view key) const { \
    if (auto i = integer_in_range<T>(v)) return *i;                                                \
    return std::unexpected(invalid(key, what));                                                    \
  }
VERBIX_INTEGER_CONVERT(std::int64_t, "a 64-bit integer")
VERBIX_INTEGER_CONVERT(std::uint64_t, "an unsigned 64-bit integer")
VERBIX_INTEGER_CONVERT(std::int32_t, "a 32-bit integer")
VERBIX_INTEGER_CONVERT(std::uint32_t, "an unsigned 32-bit integer")
VERBIX_INTEGER_CONVERT(std::uint8_t, "an integer from 0 to 255")
#undef VERBIX_INTEGER_CONVERT

template <>
std::expected<std::vector<std::uint8_t>, std::string> ArgReader::convert<std::vector<std::uint8_t>>(
    const json& v, std::string_view key) const {
  if (!v.is_array()) return std::unexpected(invalid(key, "a list of bytes"));
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    // One element outside 0 to 255 refuses the whole list, so [1, 256] yields an error and no
    // partial bytes.
    auto b = integer_in_range<std::uint8_t>(e);
    if (!b) return std::unexpected(invalid(key, "a list of bytes"));
    out.push_back(*b);
  }
  return out;
}

template <>
std::expected<std::vector<std::string>, std::string> ArgReader::convert<std::vector<std::string>>(
    const json& v, std::string_view key) const {
  if (!v.is_array()) return std::unexpected(invalid(key, "a list of strings"));
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) return std::unexpected(invalid(key, "a list of strings"));
    out.push_back(e.get<std::string>());
  }
  return out;
}

template <>
std::expected<json, std::string> ArgReader::convert<json>(const json& v, std::string_view) const {
  return v;
}

}  // namespace verbix
