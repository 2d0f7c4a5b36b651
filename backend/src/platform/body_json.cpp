/*
 * Parses JSON in two passes. Census first receives the parser's events and counts them without
 * keeping any values; the tree is built after that pass has stayed within the limits. parse_body
 * adds the rules for request bodies on top of parse_json: an empty one becomes {}, and anything
 * but an object is refused.
 */
#include "platform/body_json.h"

namespace verbix::backend {
namespace {

// Counts values and depth, stopping at the first one over the limits.
class Census : public nlohmann::json_sax<json> {
 public:
  // Keeps a reference, so the limits must outlive the census.
  explicit Census(const JsonLimits& limits) : limits_(limits) {}
  bool over = false;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  // Keys are not counted: {"a":1} is two values, the object and the number.
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  // Leaves `over` unset, which lets parse_json tell bad syntax from an exceeded limit.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool value() {
    // Exactly max_values passes and the next one trips. Returning false makes the parser stop
    // there.
    if (++values_ > limits_.max_values) over = true;
    return !over;
  }
  bool open() {
    // A container counts towards both limits: [[1]] reaches depth 2 and three values. With
    // max_depth 32, the 33rd nested bracket trips.
    if (++depth_ > limits_.max_depth) over = true;
    return value();
  }
  bool close() {
    --depth_;
    return true;
  }

  const JsonLimits& limits_;
  std::size_t values_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

std::expected<json, ApiError> parse_json(std::string_view text, const JsonLimits& limits) {
  Census census(limits);
  bool well_formed = json::sax_parse(text, &census, json::input_format_t::json, false);
  // Tested first, because stopping at a limit also makes sax_parse return false and would
  // otherwise be reported as bad JSON.
  if (census.over) {
    return std::unexpected(ApiError{413, "PAYLOAD_TOO_COMPLEX",
                                    "Запрос слишком сложный: слишком много вложенных значений"});
  }
  if (!well_formed) {
    return std::unexpected(ApiError::bad_request("Некорректный JSON в теле запроса", "BAD_JSON"));
  }
  return json::parse(text, nullptr, false);
}

std::expected<json, ApiError> parse_body(std::string_view body, const JsonLimits& limits) {
  // Zero bytes count as empty; a body of blanks goes to the parser and is refused as BAD_JSON.
  if (body.empty()) return json::object();
  auto parsed = parse_json(body, limits);
  if (!parsed) return parsed;
  json value = std::move(*parsed);
  // Handlers read named fields; an array or a bare value is refused here once.
  if (!value.is_object()) {
    return std::unexpected(
        ApiError::bad_request("Тело запроса должно быть JSON-объектом", "BAD_JSON"));
  }
  return value;
}

}  // namespace verbix::backend
