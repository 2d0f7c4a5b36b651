// The seam between the statement layer (db.h) and an engine: a connection that
// prepares statements, and statements that bind, step and read columns. One
// implementation per engine (sqlite_driver.cpp, postgres_driver.cpp); nothing
// above db.h sees them. Every failure is thrown as a StoreError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/dialect.h"
#include "store/location.h"

namespace verbix::backend::store {

class Statement {
 public:
  virtual ~Statement() = default;
  // The position (from 1) of ":name" in the SQL text.
  virtual int parameter_index(std::string_view name) const = 0;
  virtual void bind_null(int index) = 0;
  virtual void bind_integer(int index, std::int64_t value) = 0;
  virtual void bind_real(int index, double value) = 0;
  virtual void bind_text(int index, std::string_view value) = 0;
  // Runs the statement on its first call; then moves to the next row, false after the last.
  virtual bool step() = 0;
  // Rows changed by the last run.
  virtual int changes() const = 0;
  // Ready for the next use: results dropped, bindings cleared. Never throws.
  virtual void reset() noexcept = 0;

  // The current row's columns.
  virtual int column_index(const char* name) const = 0;
  virtual std::string column_name(int column) const = 0;
  virtual bool is_null(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual double real(int column) const = 0;
  virtual std::string text(int column) const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
  // Runs SQL without results; may hold several statements.
  virtual void exec(std::string_view sql) = 0;
  virtual std::int64_t last_insert_id() = 0;
  virtual bool in_transaction() = 0;
  virtual const Dialect& dialect() const = 0;
};

std::unique_ptr<Connection> open_sqlite(const std::string& file, Mode mode);
std::unique_ptr<Connection> open_postgres(const std::string& connection_string, Mode mode);

}  // namespace verbix::backend::store
