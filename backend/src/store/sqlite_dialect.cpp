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
  std::string_view tables_query() const override {
    return "SELECT name AS table_name FROM sqlite_schema"
           " WHERE type = 'table' AND name NOT LIKE 'sqlite_%'";
  }
  std::string_view columns_query() const override {
    return "SELECT name AS column_name, type AS declared FROM pragma_table_info(?1) ORDER BY cid";
  }
  std::string_view foreign_keys_query() const override {
    return "SELECT m.name AS table_name, f.\"table\" AS referenced"
           " FROM sqlite_schema m JOIN pragma_foreign_key_list(m.name) f"
           " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'";
  }
  // A rowid key takes the next id from the rows, AUTOINCREMENT from
  // sqlite_sequence, which an insert with an explicit id moves on too.
  std::string_view identity_columns_query() const override {
    return "SELECT NULL AS column_name WHERE ?1 IS NULL AND 0";
  }
  std::string identity_reset(std::string_view, std::string_view) const override { return {}; }
  // SQLite cannot switch a trigger off: it is dropped and made again from its text.
  std::string_view triggers_query() const override {
    return "SELECT name AS trigger_name, tbl_name AS table_name, sql AS definition"
           " FROM sqlite_schema WHERE type = 'trigger'";
  }
  std::string trigger_off(std::string_view trigger, std::string_view) const override {
    return concat({"DROP TRIGGER \"", trigger, "\""});
  }
  std::string trigger_on(std::string_view, std::string_view,
                         std::string_view definition) const override {
    return std::string(definition);
  }
};

}  // namespace

const Dialect& sqlite_dialect() {
  static const SqliteDialect dialect;
  return dialect;
}

}  // namespace verbix::backend::store
