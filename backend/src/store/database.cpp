/*
 * Wraps SQLite connections, statements and transactions so that failures come back as Result
 * values. A Database prepares Statements, whose bind calls chain and hold back their first error
 * until step reports it. Statements keep a plain pointer to the connection for error texts, so the
 * Database must outlive their use. A Transaction rolls back on destruction unless its commit
 * succeeded.
 */
#include "store/database.h"

#include <sqlite3.h>

#include "log.h"

namespace verbix::backend::store {

void Statement::Finalize::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

void Statement::note_bind(int rc) {
  if (rc != SQLITE_OK && !bind_error_) bind_error_ = sqlite3_errstr(rc);
}

Statement& Statement::bind(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(statement_.get(), index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  note_bind(sqlite3_bind_double(statement_.get(), index, value));
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not live until the statement runs.
Statement& Statement::bind(int index, std::string_view value) {
  note_bind(sqlite3_bind_text(statement_.get(), index, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_null(int index) {
  note_bind(sqlite3_bind_null(statement_.get(), index));
  return *this;
}

// True means a row is ready for the column readers, false that the statement has finished. A
// failed bind stops it before SQLite runs anything.
Result<bool> Statement::step() {
  if (bind_error_) return std::unexpected("bind: " + *bind_error_);
  int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(std::string(sqlite3_errmsg(db_)));
}

// Steps to the end, discarding rows, so a statement that returns rows also completes.
Result<> Statement::run() {
  while (true) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

// sqlite3_reset alone keeps the old bindings. Clearing them makes a parameter not bound again NULL
// instead of a leftover from the previous run.
void Statement::reset() {
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
  bind_error_.reset();
}

std::int64_t Statement::column_int(int index) const {
  return sqlite3_column_int64(statement_.get(), index);
}

double Statement::column_double(int index) const {
  return sqlite3_column_double(statement_.get(), index);
}

// The text is fetched before its size because the fetch may convert the value, and the size must
// be that of the converted text. NULL gives an empty string; column_is_null tells the two apart.
std::string Statement::column_text(int index) const {
  const unsigned char* text = sqlite3_column_text(statement_.get(), index);
  int size = sqlite3_column_bytes(statement_.get(), index);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

bool Statement::column_is_null(int index) const {
  return sqlite3_column_type(statement_.get(), index) == SQLITE_NULL;
}

void Database::Close::operator()(sqlite3* db) const {
  // Statements are owned elsewhere and finalized first; close_v2 tolerates stragglers.
  sqlite3_close_v2(db);
}

Result<Database> Database::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Takes ownership before the result is checked, since SQLite usually hands out a handle even
  // when opening fails, and that handle must be closed too.
  Database db(raw);
  if (rc != SQLITE_OK) {
    std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return std::unexpected("cannot open database " + file.string() + ": " + reason);
  }
  sqlite3_extended_result_codes(raw, 1);
  // Waits up to 5000 ms for another connection's lock before giving up with a busy error.
  sqlite3_busy_timeout(raw, 5000);
  auto mode = db.query_text("PRAGMA journal_mode=WAL");
  if (!mode) return std::unexpected(mode.error());
  if (*mode != "wal") return std::unexpected("database " + file.string() + " refuses WAL mode");
  // SQLite keeps this setting per connection, so it is repeated at every open.
  if (auto fk = db.exec("PRAGMA foreign_keys=ON"); !fk) return std::unexpected(fk.error());
  return db;
}

std::string Database::last_error() const {
  return sqlite3_errmsg(db_.get());
}

Result<> Database::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : last_error();
    sqlite3_free(message);
    return std::unexpected(error);
  }
  return {};
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  // Compiles only the first statement in `sql`; the null last argument drops the position of any
  // rest. Use exec for several at once.
  int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::unexpected(last_error());
  }
  return Statement(raw, db_.get());
}

std::int64_t Database::last_insert_id() const {
  return sqlite3_last_insert_rowid(db_.get());
}

// Returns the first column of the first row; a query without rows is an error, not 0.
Result<std::int64_t> Database::query_int(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  auto row = statement->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected("no row from: " + std::string(sql));
  return statement->column_int(0);
}

Result<std::string> Database::query_text(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return std::unexpected(statement.error());
  auto row = statement->step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected("no row from: " + std::string(sql));
  return statement->column_text(0);
}

Result<Transaction> Transaction::begin(Database& db) {
  // IMMEDIATE takes the write lock now, so a later write cannot fail with SQLITE_BUSY.
  if (auto started = db.exec("BEGIN IMMEDIATE"); !started) return std::unexpected(started.error());
  return Transaction(db);
}

// A destructor cannot return the failure, so it is logged.
Transaction::~Transaction() {
  if (!db_) return;
  if (auto rolled = db_->exec("ROLLBACK"); !rolled) log_warning("rollback: " + rolled.error());
}

Result<> Transaction::commit() {
  if (!db_) return std::unexpected("transaction already finished");
  auto done = db_->exec("COMMIT");
  // Cleared only on success: after a failed COMMIT the destructor still rolls back, or commit can
  // be tried again.
  if (done) db_ = nullptr;
  return done;
}

}  // namespace verbix::backend::store
