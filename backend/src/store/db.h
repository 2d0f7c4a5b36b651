// The statement layer over SQLiteCpp: one connection with its cached prepared
// statements, typed binding and columns read by name.
//
// A Db belongs to one thread (a worker of the store); it is never shared.
// Failures of the store itself throw SQLite::Exception: they are not business
// outcomes, and the request boundary turns them into a 500 after rolling back.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "common/json.h"

namespace verbix::backend::store {

class Db;

// One row of a query, read by column name. Valid until the query moves on.
class Row {
 public:
  explicit Row(const SQLite::Statement& statement) : statement_(&statement) {}

  // A column's value. Reading NULL as a non-optional type throws: the schema
  // says what may be NULL, and those columns are read as std::optional.
  template <class T>
  T get(const char* name) const {
    return read<T>(statement_->getColumn(name));
  }
  bool is_null(const char* name) const { return statement_->getColumn(name).isNull(); }

 private:
  template <class T>
  static T read(const SQLite::Column& column);

  const SQLite::Statement* statement_;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

void throw_null_column(const SQLite::Column& column);

template <class T>
T Row::read(const SQLite::Column& column) {
  if constexpr (is_optional<T>::value) {
    if (column.isNull()) return std::nullopt;
    return read<typename T::value_type>(column);
  } else {
    if (column.isNull()) throw_null_column(column);
    if constexpr (std::is_same_v<T, bool>) {
      return column.getInt64() != 0;
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(column.getInt64());
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(column.getDouble());
    } else if constexpr (std::is_same_v<T, std::string>) {
      return column.getString();
    } else if constexpr (std::is_same_v<T, json>) {
      return json::parse(column.getString());
    } else {
      static_assert(sizeof(T) == 0, "no column reader for this type");
    }
  }
}

// A prepared statement borrowed from the connection's cache for one use. It is
// reset and its bindings cleared when the Query goes, so the next use starts clean.
class Query {
 public:
  Query(Query&& other) noexcept;
  Query& operator=(Query&&) = delete;
  Query(const Query&) = delete;
  ~Query();

  // Binds by position (from 1) or by name (":name"); an empty optional binds
  // NULL. On a temporary they pass the query on, so `auto q = db.query(..).bind_all(..)` works.
  template <class T>
  Query& bind(int index, const T& value) & {
    bind_value(index, value);
    return *this;
  }
  template <class T>
  Query&& bind(int index, const T& value) && {
    return std::move(bind(index, value));
  }
  template <class T>
  Query& bind(const char* name, const T& value) & {
    bind_value(statement_->getIndex(name), value);
    return *this;
  }
  template <class T>
  Query&& bind(const char* name, const T& value) && {
    return std::move(bind(name, value));
  }
  // Binds every argument in order, starting at position 1.
  template <class... Args>
  Query& bind_all(const Args&... values) & {
    int index = 1;
    (bind_value(index++, values), ...);
    return *this;
  }
  template <class... Args>
  Query&& bind_all(const Args&... values) && {
    return std::move(bind_all(values...));
  }

  // Steps to the next row; false when there is none.
  bool next();
  Row row() const { return Row(*statement_); }
  // Runs to completion and returns the number of rows changed.
  int run();
  // The first row, read by `read`, or nullopt when there is none.
  template <class Fn>
  auto first(Fn&& read) -> std::optional<decltype(read(std::declval<Row>()))> {
    if (!next()) return std::nullopt;
    return read(row());
  }

 private:
  friend class Db;
  Query(SQLite::Statement* statement, bool* borrowed, std::unique_ptr<SQLite::Statement> owned);

  void bind_value(int index, std::nullopt_t);
  void bind_value(int index, bool value);
  void bind_value(int index, std::string_view value);
  void bind_value(int index, const std::string& value) {
    bind_value(index, std::string_view(value));
  }
  void bind_value(int index, const char* value) { bind_value(index, std::string_view(value)); }
  void bind_value(int index, double value);
  void bind_value(int index, const json& value);
  template <class T>
  requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)void bind_value(int index, T value) {
    bind_integer(index, static_cast<std::int64_t>(value));
  }
  template <class T>
  void bind_value(int index, const std::optional<T>& value) {
    if (value) {
      bind_value(index, *value);
    } else {
      bind_value(index, std::nullopt);
    }
  }
  void bind_integer(int index, std::int64_t value);

  SQLite::Statement* statement_;
  bool* borrowed_;  // the cache's flag for this statement; null for a one-off
  std::unique_ptr<SQLite::Statement> owned_;
};

enum class Mode { kWriter, kReader };

class Db {
 public:
  // Opens the file (the writer creates it) in WAL mode with foreign keys on.
  // Readers see committed data only and never write.
  Db(const std::filesystem::path& file, Mode mode);
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // A cached statement for this SQL text. The text is the cache key, so pass
  // the same literal each time rather than building SQL at run time.
  Query query(std::string_view sql);
  // Runs SQL without results (schema, pragmas).
  void exec(std::string_view sql);
  std::int64_t last_insert_id() const;
  // False once SQLite has ended the transaction on its own (I/O error, disk
  // full): a savepoint inside it is gone, and so is the work done before it.
  bool in_transaction();
  Mode mode() const { return mode_; }
  SQLite::Database& raw() { return database_; }

 private:
  struct Cached {
    std::unique_ptr<SQLite::Statement> statement;
    bool borrowed = false;
  };
  SQLite::Database database_;
  Mode mode_;
  std::unordered_map<std::string, Cached> cache_;
};

// BEGIN IMMEDIATE on the writer (or a plain BEGIN on a reader, for a
// consistent snapshot); rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Db& db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Db& db_;
  bool open_ = true;
};

// One write inside the writer's open transaction: released, it stays in the
// transaction; otherwise everything since it began is undone and the rest of
// the transaction goes on.
class Savepoint {
 public:
  explicit Savepoint(Db& db);
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  ~Savepoint();
  void release();
  void roll_back();

 private:
  Db& db_;
  bool open_ = true;
};

}  // namespace verbix::backend::store
