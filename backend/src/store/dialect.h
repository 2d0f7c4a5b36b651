// What differs between the engines' SQL, in one place per engine. Repositories
// write the common subset (ON CONFLICT, RETURNING, COALESCE(SUM(..), 0),
// standard joins) and ask the dialect for the rest; schema steps are written
// once, and the dialect turns them into its engine's DDL.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "store/location.h"

namespace verbix::backend::store {

enum class Mode { kWriter, kReader };

class Dialect {
 public:
  virtual ~Dialect() = default;
  virtual Engine engine() const = 0;

  // A schema step as written (SQLite types and defaults), as this engine runs
  // it: identity ids, 64-bit integers, doubles, no WITHOUT ROWID, its clock.
  virtual std::string schema(std::string_view step) const = 0;
  // Opens a transaction: the writer's takes the write lock up front where the
  // engine has one; a reader's sees one snapshot throughout.
  virtual std::string_view begin(Mode mode) const = 0;

  // A FROM item of the elements of a JSON array (a column or a bound text), as
  // rows with one column `value`.
  virtual std::string json_elements(std::string_view json_array) const = 0;
  // True when `needle` occurs in `haystack` (plain text, no patterns).
  virtual std::string contains(std::string_view haystack, std::string_view needle) const = 0;
  // The group's values joined by commas, e.g. "3,1,2"; NULL for no rows.
  virtual std::string comma_list(std::string_view expression) const = 0;
  // True when `expression` is exactly `digits` ASCII digits.
  virtual std::string all_digits(std::string_view expression, int digits) const = 0;
  // The now as ISO 8601 UTC text with milliseconds, e.g. 2026-01-31T09:00:00.000Z.
  virtual std::string now_text() const = 0;

  // The sum of an integer expression over the group as a 64-bit integer, 0
  // for none, clamped to +-`bound` (a literal such as 4e18) so it never overflows.
  virtual std::string bounded_sum(std::string_view expression, std::string_view bound) const = 0;

  // The catalog, for copying a whole store. Rows of `table_name`: the shop's
  // tables. Rows of `column_name`, `declared` (its type): the columns of table
  // ?1 in order. Rows of `table_name`, `referenced`: each foreign key.
  virtual std::string_view tables_query() const = 0;
  virtual std::string_view columns_query() const = 0;
  virtual std::string_view foreign_keys_query() const = 0;
  // Rows of `column_name`: the generated-id columns of table ?1 whose next
  // value the engine does not take from the rows (none on SQLite).
  virtual std::string_view identity_columns_query() const = 0;
  // Makes the next generated `column` of `table` follow the ids copied into it.
  virtual std::string identity_reset(std::string_view table, std::string_view column) const = 0;
  // Rows of `trigger_name`, `table_name`, `definition`: the shop's triggers,
  // which a copy holds off so that copied rows do not make rows of their own.
  virtual std::string_view triggers_query() const = 0;
  virtual std::string trigger_off(std::string_view trigger, std::string_view table) const = 0;
  virtual std::string trigger_on(std::string_view trigger, std::string_view table,
                                 std::string_view definition) const = 0;

  // A subquery of the ids in a JSON array of integers, for `x IN (...)`.
  std::string ids_in(std::string_view json_array) const {
    return "SELECT CAST(value AS BIGINT) FROM " + json_elements(json_array);
  }

 protected:
  static std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
  }
};

const Dialect& sqlite_dialect();
const Dialect& postgres_dialect();

}  // namespace verbix::backend::store
