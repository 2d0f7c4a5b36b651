// The statement layer: one connection (SQLite or PostgreSQL, see driver.h)
// with its cached prepared statements, typed binding and columns read by name.
// The same SQL text runs on both engines; what differs is asked of dialect().
//
// A Db belongs to one thread (a worker of the store); it is never shared.
// Failures of the store itself throw StoreError: they are not business
// outcomes, and the request boundary turns them into a 500 after rolling back.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "common/json.h"
#include "store/dialect.h"
#include "store/driver.h"
#include "store/error.h"
#include "store/location.h"

namespace verbix::backend::store {

class Db;

// One row of a query, read by column name. Valid until the query moves on.
class Row {
 public:
  explicit Row(const Statement& statement) : statement_(&statement) {}

  // A column's value. Reading NULL as a non-optional type throws: the schema
  // says what may be NULL, and those columns are read as std::optional.
  template <class T>
  T get(const char* name) const {
    return read<T>(statement_->column_index(name));
  }
  bool is_null(const char* name) const {
    return statement_->is_null(statement_->column_index(name));
  }

 private:
  template <class T>
  T read(int column) const;

  const Statement* statement_;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

[[noreturn]] void throw_null_column(const Statement& statement, int column);

template <class T>
T Row::read(int column) const {
  if constexpr (is_optional<T>::value) {
    if (statement_->is_null(column)) return std::nullopt;
    return read<typename T::value_type>(column);
  } else {
    if (statement_->is_null(column)) throw_null_column(*statement_, column);
    if constexpr (std::is_same_v<T, bool>) {
      return statement_->integer(column) != 0;
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(statement_->integer(column));
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(statement_->real(column));
    } else if constexpr (std::is_same_v<T, std::string>) {
      return statement_->text(column);
    } else if constexpr (std::is_same_v<T, json>) {
      return json::parse(statement_->text(column));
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
    bind_value(statement_->parameter_index(name), value);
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
  Query(Statement* statement, bool* borrowed, std::unique_ptr<Statement> owned);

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

  Statement* statement_;
  bool* borrowed_;  // the cache's flag for this statement; null for a one-off
  std::unique_ptr<Statement> owned_;
};

class Db {
 public:
  // Opens an SQLite file (the writer creates it; WAL mode, foreign keys on) or
  // connects to a PostgreSQL database. Readers see committed data only and never write.
  Db(const Location& location, Mode mode);
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // A cached statement for this SQL text. The text is the cache key, so pass
  // the same literal each time rather than building SQL at run time.
  Query query(std::string_view sql);
  // Runs SQL without results (schema, pragmas).
  void exec(std::string_view sql);
  // The id the last INSERT on this connection gave its row.
  std::int64_t last_insert_id();
  // False once the engine has ended the transaction on its own (SQLite on an
  // I/O error or a full disk): a savepoint inside it is gone, and so is the
  // work done before it.
  bool in_transaction();
  Mode mode() const { return mode_; }
  const Dialect& dialect() const { return connection_->dialect(); }
  Engine engine() const { return dialect().engine(); }

 private:
  struct Cached {
    std::unique_ptr<Statement> statement;
    bool borrowed = false;
  };
  std::unique_ptr<Connection> connection_;
  Mode mode_;
  std::unordered_map<std::string, Cached> cache_;
};

// The writer's transaction (SQLite takes the write lock at BEGIN), or a
// reader's consistent snapshot; rolls back unless committed.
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
