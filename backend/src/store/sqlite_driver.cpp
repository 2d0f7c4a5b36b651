// The SQLite engine through SQLiteCpp: WAL, full sync, foreign keys on.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "store/driver.h"
#include "store/error.h"

namespace verbix::backend::store {
namespace {

// Every constraint failure shares one primary code, so the extended code is needed to pick out
// duplicates. Other constraint failures, such as a broken foreign key, become kOther, and a lock
// still held after the busy timeout becomes kRetryable.
[[noreturn]] void rethrow(const SQLite::Exception& e) {
  const int extended = e.getExtendedErrorCode();
  StoreError::Kind kind = StoreError::Kind::kOther;
  if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) {
    kind = StoreError::Kind::kUniqueViolation;
  } else if (e.getErrorCode() == SQLITE_BUSY) {
    kind = StoreError::Kind::kRetryable;
  }
  throw StoreError(e.what(), kind);
}

// Runs a library call and turns its exception into a StoreError, so that callers need not know
// SQLiteCpp. No return is needed after the catch because rethrow never comes back.
template <class Fn>
auto guarded(Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const SQLite::Exception& e) {
    rethrow(e);
  }
}

class SqliteStatement final : public Statement {
 public:
  // The statement is built inside guarded, so an SQL error found while preparing it also arrives
  // as a StoreError.
  SqliteStatement(SQLite::Database& database, std::string_view sql)
      : statement_(guarded([&] { return SQLite::Statement(database, std::string(sql)); })) {}

  int parameter_index(std::string_view name) const override {
    const int index = statement_.getIndex(std::string(name).c_str());
    // SQLite numbers parameters from 1 and answers 0 for an unknown name.
    if (index == 0) throw StoreError("no parameter " + std::string(name));
    return index;
  }
  void bind_null(int index) override {
    guarded([&] { statement_.bind(index); });
  }
  void bind_integer(int index, std::int64_t value) override {
    guarded([&] { statement_.bind(index, value); });
  }
  void bind_real(int index, double value) override {
    guarded([&] { statement_.bind(index, value); });
  }
  void bind_text(int index, std::string_view value) override {
    // Bound as text (a pointer and size alone would bind a blob, and blobs
    // never equal text in comparisons).
    guarded([&] { statement_.bind(index, std::string(value)); });
  }
  // True while there is a row to read, false once the statement is done.
  bool step() override {
    return guarded([&] { return statement_.executeStep(); });
  }
  // SQLite keeps this count per connection, so read it before another statement writes.
  int changes() const override { return statement_.getChanges(); }
  void reset() noexcept override {
    // The reset's code repeats the last step's error, which that step already threw.
    statement_.tryReset();
    try {
      statement_.clearBindings();
    } catch (const SQLite::Exception&) {
      // Clearing bindings only fails on a misused handle; the next bind reports it.
    }
  }

  int column_index(const char* name) const override {
    return guarded([&] { return statement_.getColumnIndex(name); });
  }
  std::string column_name(int column) const override {
    return guarded([&] { return std::string(statement_.getColumnName(column)); });
  }
  bool is_null(int column) const override {
    return guarded([&] { return statement_.isColumnNull(column); });
  }
  std::int64_t integer(int column) const override {
    return guarded([&] { return statement_.getColumn(column).getInt64(); });
  }
  double real(int column) const override {
    return guarded([&] { return statement_.getColumn(column).getDouble(); });
  }
  std::string text(int column) const override {
    return guarded([&] { return statement_.getColumn(column).getString(); });
  }

 private:
  mutable SQLite::Statement statement_;
};

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(const std::string& file, Mode mode)
      : database_(guarded([&] {
          // Only the writer may create the file, so a reader opened before the file exists fails.
          // NOMUTEX turns off SQLite's own locking of the connection: two threads must not use it
          // at the same time.
          return SQLite::Database(
              file, mode == Mode::kWriter
                        ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX
                        : SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        })) {
    guarded([&] {
      // Readers never wait long: the writer commits small transactions.
      database_.setBusyTimeout(5000);
      // WAL mode is stored in the file, so readers pick it up without setting it, while
      // synchronous applies to this connection alone. The timeout above comes first, so that
      // switching the mode can wait for a lock too.
      if (mode == Mode::kWriter) {
        database_.exec("PRAGMA journal_mode=WAL");
        // A sale is durable when it is answered: FULL syncs the WAL on every commit.
        database_.exec("PRAGMA synchronous=FULL");
      }
      // SQLite sets this per connection and ignores it inside a transaction, so it is done here
      // for readers and the writer alike, before any work begins.
      database_.exec("PRAGMA foreign_keys=ON");
    });
  }

  // The statement uses this connection's handle and must not outlive it.
  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    return std::make_unique<SqliteStatement>(database_, sql);
  }
  void exec(std::string_view sql) override {
    guarded([&] { database_.exec(std::string(sql)); });
  }
  std::int64_t last_insert_id() override { return database_.getLastInsertRowid(); }
  // Autocommit is off between BEGIN and the end of the transaction. Asking SQLite instead of
  // keeping a flag also catches a rollback it made by itself after an error.
  bool in_transaction() override { return sqlite3_get_autocommit(database_.getHandle()) == 0; }
  const Dialect& dialect() const override { return sqlite_dialect(); }

 private:
  SQLite::Database database_;
};

}  // namespace

// A failure to open is thrown as a StoreError; the result is never null.
std::unique_ptr<Connection> open_sqlite(const std::string& file, Mode mode) {
  return std::make_unique<SqliteConnection>(file, mode);
}

}  // namespace verbix::backend::store
