// Reading named values of a JSON object into typed values: host command
// arguments, and the backend's request bodies and query strings.
//
// A required key that is missing, or any key of the wrong JSON type, fails the
// whole call before its body runs; optional keys may be absent or null; keys
// nobody asks for are ignored. Messages name the key path, in the wording of
// whoever reads (host commands answer in English, the backend in Russian).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace verbix {

// What a value should have been, for messages.
enum class Expected {
  kBoolean,
  kString,
  kNumber,
  kInt64,
  kUInt64,
  kInt32,
  kUInt32,
  kByte,
  kObject,
  kByteList,
  kStringList,
  kOther,  // described by the caller's own words
};

// How a reader words its refusals. `context` is what the reader was made for
// (a command name, a request); `description` is the caller's words for kOther.
struct ArgWording {
  std::string (*missing)(std::string_view context, std::string_view path);
  std::string (*invalid)(std::string_view context, std::string_view path, Expected expected,
                         std::string_view description, std::string_view got);
};

// "invalid args for command NAME: ..." as host commands answer.
extern const ArgWording kCommandWording;

// The JSON type of a value as messages name it ("string", "integer", ...).
std::string_view json_type_name(const json* value);

class ArgReader {
 public:
  struct Options {
    const ArgWording* wording = &kCommandWording;
    // Query strings carry every value as text: numbers and booleans are then
    // read from their text too.
    bool values_as_text = false;
  };

  // `object` must outlive the reader. A non-object argument value reads as if
  // every key were missing.
  ArgReader(std::string_view command, const json& object, std::string path = {});
  ArgReader(std::string_view context, const json& object, std::string path, Options options);

  template <class T>
  std::expected<T, std::string> required(std::string_view key) const {
    const json* v = find(key);
    if (v == nullptr) return std::unexpected(missing(key));
    return convert<T>(*v, key);
  }

  // Absent and null both read as nullopt.
  template <class T>
  std::expected<std::optional<T>, std::string> optional(std::string_view key) const {
    const json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    auto r = convert<T>(*v, key);
    if (!r) return std::unexpected(r.error());
    return std::optional<T>{std::move(*r)};
  }

  // A nested record: the key must hold an object.
  std::expected<ArgReader, std::string> record(std::string_view key) const;
  // A nested record that may be absent or null.
  std::expected<std::optional<ArgReader>, std::string> optional_record(std::string_view key) const;

  // Any JSON value under a required key; null is a value.
  std::expected<json, std::string> required_any(std::string_view key) const;

  bool has(std::string_view key) const { return find(key) != nullptr; }
  const json& value() const { return *object_; }
  std::string_view command() const { return command_; }
  std::string path(std::string_view key) const;

  // Messages in the reader's wording, for checks a caller makes itself.
  std::string missing(std::string_view key) const;
  std::string invalid(std::string_view key, Expected expected) const;
  // For a rule of the caller's own, in the reader's language ("an unsigned 16-bit integer").
  std::string invalid(std::string_view key, std::string_view description) const;

 private:
  const json* find(std::string_view key) const;
  template <class T>
  std::expected<T, std::string> convert(const json& v, std::string_view key) const;
  // A value as it should be read: with `values_as_text`, a text holding a
  // number or a boolean is read as that value.
  json effective(const json& v) const;

  std::string command_;
  const json* object_;
  std::string path_;
  Options options_;
};

// Conversions the reader supports.
template <>
std::expected<bool, std::string> ArgReader::convert<bool>(const json&, std::string_view) const;
template <>
std::expected<std::string, std::string> ArgReader::convert<std::string>(const json&,
                                                                        std::string_view) const;
template <>
std::expected<double, std::string> ArgReader::convert<double>(const json&, std::string_view) const;
template <>
std::expected<std::int64_t, std::string> ArgReader::convert<std::int64_t>(const json&,
                                                                          std::string_view) const;
template <>
std::expected<std::uint64_t, std::string> ArgReader::convert<std::uint64_t>(const json&,
                                                                            std::string_view) const;
template <>
std::expected<std::int32_t, std::string> ArgReader::convert<std::int32_t>(const json&,
                                                                          std::string_view) const;
template <>
std::expected<std::uint32_t, std::string> ArgReader::convert<std::uint32_t>(const json&,
                                                                            std::string_view) const;
template <>
std::expected<std::uint8_t, std::string> ArgReader::convert<std::uint8_t>(const json&,
                                                                          std::string_view) const;
template <>
std::expected<std::vector<std::uint8_t>, std::string> ArgReader::convert<std::vector<std::uint8_t>>(
    const json&, std::string_view) const;
template <>
std::expected<std::vector<std::string>, std::string> ArgReader::convert<std::vector<std::string>>(
    const json&, std::string_view) const;
template <>
std::expected<json, std::string> ArgReader::convert<json>(const json&, std::string_view) const;

}  // namespace verbix
