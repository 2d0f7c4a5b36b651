// SQLite: the schema steps are written in its terms, so they run as written.
#include <string>
#include <string_view>

#include "store/dialect.h"

namespace verbix::backend::store {
namespace {

class SqliteDialect final : public Dialect {
 public:
  Engine engine() const override { return Engine::kSqlite; }
  std::string schema(std::string_view step) const override { return std::string(step); }
  std::string_view begin(Mode mode) const override {
    // IMMEDIATE: the file's write lock from the start, whichever process holds it.
    return mode == Mode::kWriter ? "BEGIN IMMEDIATE" : "BEGIN";
  }
  std::string json_elements(std::string_view json_array) const override {
    return concat({"json_each(", json_array, ")"});
  }
  std::string contains(std::string_view haystack, std::string_view needle) const override {
    return concat({"instr(", haystack, ", ", needle, ") > 0"});
  }
  std::string comma_list(std::string_view expression) const override {
    return concat({"group_concat(", expression, ")"});
  }
  std::string all_digits(std::string_view expression, int digits) const override {
    std::string pattern;
    for (int i = 0; i < digits; ++i) pattern += "[0-9]";
    return concat({expression, " GLOB '", pattern, "'"});
  }
  std::string now_text() const override { return "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')"; }
  std::string bounded_sum(std::string_view expression, std::string_view bound) const override {
    // TOTAL is a float and never overflows where SUM of integers would throw.
    return concat(
        {"CAST(MAX(MIN(TOTAL(", expression, "), ", bound, "), -", bound, ") AS INTEGER)"});
  }
};

}  // namespace

const Dialect& sqlite_dialect() {
  static const SqliteDialect dialect;
  return dialect;
}

}  // namespace verbix::backend::store
