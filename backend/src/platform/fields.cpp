/*
 * Reads typed values out of a JSON body or query object and words the refusals in Russian.
 * ArgReader does the generic reading and calls back into kFieldWording for its messages; Fields
 * wraps them through refusal, which adds the error code and the field's path. Optional readers
 * treat null as absent, and the required id and money readers are built on them, adding just the
 * "missing" refusal.
 */
#include "platform/fields.h"

#include "common/text.h"
#include "common/try.h"
#include "core/money.h"

namespace verbix::backend {
namespace {

// The phrases are in the instrumental case because they complete "должно быть …"; a new one must
// fit that sentence.
std::string_view russian(Expected expected) {
  switch (expected) {
    case Expected::kBoolean: return "логическим значением (true или false)";
    case Expected::kString: return "строкой";
    case Expected::kNumber: return "числом";
    case Expected::kInt64:
    case Expected::kInt32: return "целым числом";
    case Expected::kUInt64:
    case Expected::kUInt32: return "целым неотрицательным числом";
    case Expected::kByte: return "целым числом от 0 до 255";
    case Expected::kObject: return "объектом";
    case Expected::kByteList: return "списком байтов";
    case Expected::kStringList: return "списком строк";
    case Expected::kOther: break;
  }
  return "значением другого вида";
}

std::string field_missing(std::string_view, std::string_view path) {
  return "Не указано поле «" + std::string(path) + "»";
}

std::string field_invalid(std::string_view, std::string_view path, Expected expected,
                          std::string_view description, std::string_view) {
  // kOther has no fixed phrase, so the caller's description is used. For "qty" and kInt64 the
  // result is "Поле «qty» должно быть целым числом".
  std::string_view what = expected == Expected::kOther ? description : russian(expected);
  return "Поле «" + std::string(path) + "» должно быть " + std::string(what);
}

// Readers keep a pointer to this through their options, so it needs static storage.
constexpr ArgWording kFieldWording{field_missing, field_invalid};

}  // namespace

std::optional<std::int64_t> id_value(const json& v) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    // is_number_integer is also true for unsigned values, and one above INT64_MAX would not
    // survive the conversion below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX) return std::nullopt;
    auto id = v.get<std::int64_t>();
    return id > 0 ? std::optional(id) : std::nullopt;
  }
  if (v.is_string()) {
    std::string_view text = trim(v.get_ref<const std::string&>());
    // Eighteen digits stay below the int64 limit of about 9.2e18, so the loop cannot overflow. "
    // 042 " becomes 42, while "000" ends as 0 and is rejected.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t id = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      id = id * 10 + (c - '0');
    }
    return id > 0 ? std::optional(id) : std::nullopt;
  }
  return std::nullopt;
}

Fields Fields::body(const json& object) {
  return Fields(ArgReader("", object, {}, {.wording = &kFieldWording}));
}

Fields Fields::query(const json& object) {
  return Fields(ArgReader("", object, {}, {.wording = &kFieldWording, .values_as_text = true}));
}

ApiError Fields::refusal(std::string_view key, std::string message) const {
  return ApiError::bad_request(std::move(message), "VALIDATION_ERROR")
      .with("field", reader_.path(key));
}

ApiError Fields::invalid(std::string_view key, std::string_view description) const {
  return refusal(key, reader_.invalid(key, description));
}

Checked<std::string> Fields::text(std::string_view key) const {
  VERBIX_TRY(std::string value, required<std::string>(key));
  std::string_view trimmed = trim(value);
  // Blank text gets the same message as an absent field, not a type error.
  if (trimmed.empty()) return std::unexpected(refusal(key, field_missing("", reader_.path(key))));
  // Copied out because `trimmed` points into the local `value`.
  return std::string(trimmed);
}

Checked<std::optional<std::int64_t>> Fields::optional_id(std::string_view key) const {
  // The has() test must come first: indexing a const json object with an absent key is undefined.
  if (!has(key) || value()[std::string(key)].is_null()) return std::optional<std::int64_t>{};
  auto id = id_value(value()[std::string(key)]);
  if (!id) return std::unexpected(invalid(key, "идентификатором (целым числом больше нуля)"));
  return id;
}

Checked<std::int64_t> Fields::id(std::string_view key) const {
  VERBIX_TRY(auto id, optional_id(key));
  // An empty optional here means absent or null; a malformed id was already returned as a refusal
  // by VERBIX_TRY.
  if (!id) return std::unexpected(refusal(key, reader_.missing(key)));
  return *id;
}

Checked<std::optional<std::int64_t>> Fields::optional_money(std::string_view key, int scale) const {
  if (!has(key) || value()[std::string(key)].is_null()) return std::optional<std::int64_t>{};
  auto minor = to_minor(value()[std::string(key)], scale);
  if (!minor) return std::unexpected(invalid(key, "суммой (числом)"));
  return minor;
}

Checked<std::int64_t> Fields::money(std::string_view key, int scale) const {
  VERBIX_TRY(auto minor, optional_money(key, scale));
  if (!minor) return std::unexpected(refusal(key, reader_.missing(key)));
  return *minor;
}

Checked<Fields> Fields::record(std::string_view key) const {
  auto nested = reader_.record(key);
  if (!nested) return std::unexpected(refusal(key, std::move(nested).error()));
  return Fields(std::move(*nested));
}

Checked<std::vector<Fields>> Fields::records(std::string_view key) const {
  std::vector<Fields> out;
  if (!has(key) || value()[std::string(key)].is_null()) return out;
  const json& list = value()[std::string(key)];
  if (!list.is_array()) return std::unexpected(invalid(key, "списком"));
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The element's path becomes the base of its reader: the third entry of "items" is "items.2",
    // and a bad "qty" in it is reported as "items.2.qty".
    std::string path = reader_.path(key) + "." + std::to_string(i);
    if (!list[i].is_object()) {
      // Built directly, since refusal() would name the list and not the element. The first bad
      // element ends the read and no partial list is returned.
      return std::unexpected(
          ApiError::bad_request("Поле «" + path + "» должно быть объектом", "VALIDATION_ERROR")
              .with("field", path));
    }
    out.push_back(Fields(ArgReader("", list[i], path, {.wording = &kFieldWording})));
  }
  return out;
}

}  // namespace verbix::backend
