/*
 * Lends prepared statements out of a cache keyed by SQL text, and drives transactions and
 * savepoints by sending plain SQL through the same connection. Db::query marks a cached statement
 * borrowed and wraps it in a Query, whose destructor resets the statement and clears the mark.
 * Transaction and Savepoint each keep an open flag, so a scope left without commit or release
 * undoes its work in the destructor.
 */
#include "store/db.h"

namespace verbix::backend::store {

void throw_null_column(const Statement& statement, int column) {
  throw StoreError("column " + statement.column_name(column) + " is NULL");
}

Query::Query(Statement* statement, bool* borrowed, std::unique_ptr<Statement> owned)
    : statement_(statement), borrowed_(borrowed), owned_(std::move(owned)) {}

// Emptying the source makes its destructor return early; otherwise the statement would be reset
// and marked free while the new Query still steps it.
Query::Query(Query&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      borrowed_(std::exchange(other.borrowed_, nullptr)),
      owned_(std::move(other.owned_)) {}

Query::~Query() {
  if (statement_ == nullptr) return;
  statement_->reset();
  if (borrowed_ != nullptr) *borrowed_ = false;
}

bool Query::next() {
  return statement_->step();
}

int Query::run() {
  while (statement_->step()) {
  }
  // Read before the destructor resets the statement.
  return statement_->changes();
}

void Query::bind_value(int index, std::nullopt_t) {
  statement_->bind_null(index);
}
void Query::bind_value(int index, bool value) {
  statement_->bind_integer(index, value ? 1 : 0);
}
void Query::bind_value(int index, std::string_view value) {
  statement_->bind_text(index, value);
}
void Query::bind_value(int index, double value) {
  statement_->bind_real(index, value);
}
void Query::bind_value(int index, const json& value) {
  bind_value(index, std::string_view(value.dump()));
}
void Query::bind_integer(int index, std::int64_t value) {
  statement_->bind_integer(index, value);
}

Db::Db(const Location& location, Mode mode)
    : connection_(location.engine == Engine::kPostgres ? open_postgres(location.target, mode)
                                                       : open_sqlite(location.target, mode)),
      mode_(mode) {}

Query Db::query(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end()) {
    Cached cached{connection_->prepare(sql), false};
    it = cache_.emplace(std::string(sql), std::move(cached)).first;
  }
  // References to unordered_map elements survive rehashing, so the Query may keep a pointer to
  // this flag while other SQL texts are added.
  Cached& cached = it->second;
  if (cached.borrowed) {
    // The same statement is already stepping further up the stack: a one-off copy.
    auto owned = connection_->prepare(sql);
    Statement* raw = owned.get();
    return Query(raw, nullptr, std::move(owned));
  }
  cached.borrowed = true;
  return Query(cached.statement.get(), &cached.borrowed, nullptr);
}

void Db::exec(std::string_view sql) {
  connection_->exec(sql);
}

std::int64_t Db::last_insert_id() {
  return connection_->last_insert_id();
}

bool Db::in_transaction() {
  return connection_->in_transaction();
}

Transaction::Transaction(Db& db) : db_(db) {
  db_.exec(db_.dialect().begin(db_.mode()));
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (const StoreError&) {
    // The engine may have rolled back already (a failed COMMIT under I/O errors).
  }
}

void Transaction::commit() {
  // If COMMIT throws, open_ is still true and the destructor attempts the rollback.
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
  } catch (const StoreError&) {
    // The transaction itself is gone (the engine rolled it back); nothing is left to undo.
  }
}

void Savepoint::release() {
  db_.exec("RELEASE write_step");
  open_ = false;
}

void Savepoint::roll_back() {
  // Cleared first, so a failure below does not make the destructor roll back a second time.
  open_ = false;
  db_.exec("ROLLBACK TO write_step");
  // ROLLBACK TO undoes the work but leaves the savepoint in place; RELEASE removes it.
  db_.exec("RELEASE write_step");
}

}  // namespace verbix::backend::store
