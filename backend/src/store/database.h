// SQLite as RAII values: a connection, prepared statements and transactions.
// Every failure comes back as an error string, never as an exception.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace verbix::backend::store {

template <class T = void>
using Result = std::expected<T, std::string>;

class Statement {
 public:
  Statement() = default;

  // Parameters are numbered from 1, as in SQL.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind_null(int index);

  // true: a row is ready to read; false: done. A bind error surfaces here.
  Result<bool> step();
  // Runs a statement that returns no rows to completion.
  Result<> run();
  void reset();

  // Columns are numbered from 0.
  std::int64_t column_int(int index) const;
  double column_double(int index) const;
  std::string column_text(int index) const;
  bool column_is_null(int index) const;

 private:
  friend class Database;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const;
  };
  Statement(sqlite3_stmt* statement, sqlite3* db) : statement_(statement), db_(db) {}
  void note_bind(int rc);

  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
  sqlite3* db_ = nullptr;
  std::optional<std::string> bind_error_;
};

class Database {
 public:
  // Opens (creating when missing) the file, in WAL mode with foreign keys on.
  static Result<Database> open(const std::filesystem::path& file);

  Result<> exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  std::int64_t last_insert_id() const;
  // A single integer (or text) from a query, for pragmas and counts.
  Result<std::int64_t> query_int(std::string_view sql);
  Result<std::string> query_text(std::string_view sql);

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  explicit Database(sqlite3* db) : db_(db) {}
  std::string last_error() const;

  std::unique_ptr<sqlite3, Close> db_;
};

// Rolls back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Database& db);
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Result<> commit();

 private:
  explicit Transaction(Database& db) : db_(&db) {}
  Database* db_;
};

}  // namespace verbix::backend::store
