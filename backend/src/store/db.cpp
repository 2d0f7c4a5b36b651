#include "store/db.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace verbix::backend::store {

void throw_null_column(const SQLite::Column& column) {
  throw SQLite::Exception(std::string("column ") + column.getName() + " is NULL");
}

Query::Query(SQLite::Statement* statement, bool* borrowed, std::unique_ptr<SQLite::Statement> owned)
    : statement_(statement), borrowed_(borrowed), owned_(std::move(owned)) {}

Query::Query(Query&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      borrowed_(std::exchange(other.borrowed_, nullptr)),
      owned_(std::move(other.owned_)) {}

Query::~Query() {
  if (statement_ == nullptr) return;
  // The reset's code repeats the last step's error, which that step already threw.
  statement_->tryReset();
  try {
    statement_->clearBindings();
  } catch (const SQLite::Exception&) {
    // Clearing bindings only fails on a misused handle; the next bind reports it.
  }
  if (borrowed_ != nullptr) *borrowed_ = false;
}

bool Query::next() {
  return statement_->executeStep();
}

int Query::run() {
  while (statement_->executeStep()) {
  }
  return statement_->getChanges();
}

void Query::bind_value(int index, std::nullopt_t) {
  statement_->bind(index);
}
void Query::bind_value(int index, bool value) {
  statement_->bind(index, static_cast<std::int64_t>(value ? 1 : 0));
}
void Query::bind_value(int index, std::string_view value) {
  // Bound as text (a pointer and size alone would bind a blob, and blobs never
  // equal text in comparisons).
  statement_->bind(index, std::string(value));
}
void Query::bind_value(int index, double value) {
  statement_->bind(index, value);
}
void Query::bind_value(int index, const json& value) {
  bind_value(index, std::string_view(value.dump()));
}
void Query::bind_integer(int index, std::int64_t value) {
  statement_->bind(index, value);
}

Db::Db(const std::filesystem::path& file, Mode mode)
    : database_(file, mode == Mode::kWriter
                          ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX
                          : SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX),
      mode_(mode) {
  // Readers never wait long: the writer commits small transactions.
  database_.setBusyTimeout(5000);
  if (mode == Mode::kWriter) {
    database_.exec("PRAGMA journal_mode=WAL");
    // A sale is durable when it is answered: FULL syncs the WAL on every commit.
    database_.exec("PRAGMA synchronous=FULL");
  }
  database_.exec("PRAGMA foreign_keys=ON");
}

Query Db::query(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end()) {
    Cached cached{std::make_unique<SQLite::Statement>(database_, std::string(sql)), false};
    it = cache_.emplace(std::string(sql), std::move(cached)).first;
  }
  Cached& cached = it->second;
  if (cached.borrowed) {
    // The same statement is already stepping further up the stack: a one-off copy.
    auto owned = std::make_unique<SQLite::Statement>(database_, std::string(sql));
    SQLite::Statement* raw = owned.get();
    return Query(raw, nullptr, std::move(owned));
  }
  cached.borrowed = true;
  return Query(cached.statement.get(), &cached.borrowed, nullptr);
}

void Db::exec(std::string_view sql) {
  database_.exec(std::string(sql));
}

std::int64_t Db::last_insert_id() const {
  return database_.getLastInsertRowid();
}

bool Db::in_transaction() {
  return sqlite3_get_autocommit(database_.getHandle()) == 0;
}

Transaction::Transaction(Db& db) : db_(db) {
  db_.exec(db_.mode() == Mode::kWriter ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (const SQLite::Exception&) {
    // SQLite may have rolled back already (a failed COMMIT under I/O errors).
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  open_ = false;
}

Savepoint::Savepoint(Db& db) : db_(db) {
  db_.exec("SAVEPOINT write_step");
}

Savepoint::~Savepoint() {
  if (!open_) return;
  try {
    roll_back();
  } catch (const SQLite::Exception&) {
    // The transaction itself is gone (SQLite rolled it back); nothing is left to undo.
  }
}

void Savepoint::release() {
  db_.exec("RELEASE write_step");
  open_ = false;
}

void Savepoint::roll_back() {
  open_ = false;
  db_.exec("ROLLBACK TO write_step");
  db_.exec("RELEASE write_step");
}

}  // namespace verbix::backend::store
