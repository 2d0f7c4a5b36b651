// The PostgreSQL engine through libpq. Statements are prepared once per
// connection under a name of their own; parameters go as text and the server
// infers their types from the SQL, as SQLite's loose typing lets them be used.
#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <optional>
#include <vector>

#include "store/driver.h"
#include "store/error.h"
#include "store/placeholders.h"

namespace verbix::backend::store {
namespace {

// Lets integer() recognise a boolean column, whose text form is t or f instead of digits.
constexpr Oid kBoolOid = 16;

// Serialization failures (40001) and deadlocks (40P01) are retryable because the same transaction
// may succeed when run again. A null state, as when no result came back, counts as kOther.
StoreError::Kind kind_of(const char* sqlstate) {
  const std::string_view state = sqlstate == nullptr ? "" : sqlstate;
  if (state == "23505") return StoreError::Kind::kUniqueViolation;
  if (state == "40001" || state == "40P01") return StoreError::Kind::kRetryable;
  return StoreError::Kind::kOther;
}

// Owns a result; throws for anything but success.
struct Result {
  PGresult* result = nullptr;
  explicit Result(PGresult* r) : result(r) {}
  // A copy would make two owners clear the same PGresult.
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { PQclear(result); }
};

// On success the result passes through and the caller must clear it; on failure it is cleared here
// before the throw. A null result, which libpq returns when it has no memory or cannot send, is
// treated as a fatal error.
PGresult* checked(PGconn* connection, PGresult* result) {
  const ExecStatusType status = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  std::string message = result != nullptr ? PQresultErrorMessage(result) : "";
  if (message.empty()) message = PQerrorMessage(connection);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  // The SQLSTATE lives inside the result, so it has to be read before PQclear.
  const StoreError::Kind kind =
      kind_of(result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
  PQclear(result);
  throw StoreError(message, kind);
}

// One prepared statement with its bound values and its current result. A null result_ means that
// it has not run since the last reset; the first step() runs it and later ones only move row_. The
// connection is borrowed and must outlive the statement.
class PostgresStatement final : public Statement {
 public:
  PostgresStatement(PGconn* connection, std::string name, std::string_view sql)
      : connection_(connection), name_(std::move(name)), numbered_(number_placeholders(sql)) {
    Result prepared(checked(
        connection_, PQprepare(connection_, name_.c_str(), numbered_.sql.c_str(), 0, nullptr)));
    // Asks the server how many parameters it found, which sizes values_ and so sets the range that
    // slot() accepts.
    Result described(checked(connection_, PQdescribePrepared(connection_, name_.c_str())));
    values_.resize(static_cast<std::size_t>(PQnparams(described.result)));
  }
  // The result of DEALLOCATE is cleared without going through checked(), since a destructor must
  // not throw.
  ~PostgresStatement() override {
    reset();
    // Fails inside an aborted transaction; the statement then lives until the connection goes.
    PQclear(PQexec(connection_, ("DEALLOCATE " + name_).c_str()));
  }

  // The name is looked up with its colon, as number_placeholders stored it.
  int parameter_index(std::string_view name) const override {
    auto it = numbered_.names.find(std::string(name));
    if (it == numbered_.names.end()) throw StoreError("no parameter " + std::string(name));
    return it->second;
  }
  void bind_null(int index) override { slot(index).reset(); }
  void bind_integer(int index, std::int64_t value) override { slot(index) = std::to_string(value); }
  void bind_real(int index, double value) override {
    // to_chars writes the shortest text that reads back as the same double, whatever the locale;
    // the longest takes 24 characters.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    slot(index) = std::string(buffer, end);
  }
  void bind_text(int index, std::string_view value) override { slot(index) = std::string(value); }

  // With two rows, row_ goes from -1 to 0 and 1, both true, and then to 2, which is false. A
  // statement that returns no rows is false on the first call, though it has run.
  bool step() override {
    if (result_ == nullptr) {
      std::vector<const char*> values;
      values.reserve(values_.size());
      // A null pointer tells libpq to send NULL, so a parameter that was never bound goes as NULL.
      // The pointers borrow from values_, which stays untouched during the call.
      for (const auto& value : values_) values.push_back(value ? value->c_str() : nullptr);
      result_ = checked(connection_,
                        PQexecPrepared(connection_, name_.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0));
      row_ = -1;
    }
    return ++row_ < PQntuples(result_);
  }
  int changes() const override {
    if (result_ == nullptr) return 0;
    // PQcmdTuples gives an empty string for commands without a row count, and atoi turns that into
    // 0.
    return std::atoi(PQcmdTuples(result_));
  }
  // Drops the bindings along with the result, so every value has to be bound again before the next
  // step().
  void reset() noexcept override {
    PQclear(result_);
    result_ = nullptr;
    for (auto& value : values_) value.reset();
  }

  int column_index(const char* name) const override {
    // Columns are known only once the statement has run, so asking before the first step() throws
    // just as an unknown name does.
    const int column = result_ == nullptr ? -1 : PQfnumber(result_, name);
    if (column < 0) throw StoreError(std::string("no column ") + name);
    return column;
  }
  std::string column_name(int column) const override { return PQfname(result_, column); }
  bool is_null(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  // A NULL arrives as empty text and comes out as 0; is_null() tells it apart from a real zero.
  std::int64_t integer(int column) const override {
    const char* text = PQgetvalue(result_, row_, column);
    if (PQftype(result_, column) == kBoolOid) return text[0] == 't' ? 1 : 0;
    const char* end = text + PQgetlength(result_, row_, column);
    std::int64_t value = 0;
    auto [stop, ec] = std::from_chars(text, end, value);
    // Accepted only when the whole text was consumed: "42" returns here, while "2.75" stops at the
    // point and falls through to give 2.
    if (ec == std::errc() && stop == end) return value;
    // A numeric with a fraction (an average): truncated, as SQLite reads a real as an integer.
    return static_cast<std::int64_t>(std::strtod(text, nullptr));
  }
  double real(int column) const override {
    return std::strtod(PQgetvalue(result_, row_, column), nullptr);
  }
  std::string text(int column) const override {
    return std::string(PQgetvalue(result_, row_, column),
                       static_cast<std::size_t>(PQgetlength(result_, row_, column)));
  }

 private:
  // Parameter numbers start at 1, so number 1 lives in values_[0].
  std::optional<std::string>& slot(int index) {
    if (index < 1 || index > static_cast<int>(values_.size())) {
      throw StoreError("parameter " + std::to_string(index) + " out of range");
    }
    return values_[static_cast<std::size_t>(index - 1)];
  }

  PGconn* connection_;
  std::string name_;
  NumberedSql numbered_;
  std::vector<std::optional<std::string>> values_;
  PGresult* result_ = nullptr;
  int row_ = -1;
};

void ignore_notice(void*, const char*) {}

// Owns the libpq connection and hands out statements that borrow it.
class PostgresConnection final : public Connection {
 public:
  PostgresConnection(const std::string& connection_string, Mode mode)
      : connection_(PQconnectdb(connection_string.c_str())) {
    if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
      std::string message = connection_ != nullptr ? PQerrorMessage(connection_) : "out of memory";
      while (!message.empty() && message.back() == '\n') message.pop_back();
      // The destructor does not run when a constructor throws, so the connection is closed here,
      // after its message has been copied out.
      PQfinish(connection_);
      throw StoreError("cannot connect to PostgreSQL: " + message);
    }
    // Notices (an IF NOT EXISTS that found the table) are not failures.
    PQsetNoticeProcessor(connection_, ignore_notice, nullptr);
    // Times are written as UTC text by the backend; readers never write.
    exec(mode == Mode::kWriter ? "SET TIME ZONE 'UTC'"
                               : "SET TIME ZONE 'UTC'; SET default_transaction_read_only = on");
  }
  ~PostgresConnection() override { PQfinish(connection_); }

  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    // The counter only goes up, so names such as s1 and s2 are not reused even if an earlier
    // DEALLOCATE failed.
    return std::make_unique<PostgresStatement>(connection_, "s" + std::to_string(++prepared_), sql);
  }
  // PQexec accepts several statements separated by semicolons, which the set-up of a reader relies
  // on.
  void exec(std::string_view sql) override {
    Result result(checked(connection_, PQexec(connection_, std::string(sql).c_str())));
    // A COMMIT of a transaction an error aborted "succeeds" as a ROLLBACK.
    if (sql == "COMMIT" && std::string_view(PQcmdStatus(result.result)) == "ROLLBACK") {
      throw StoreError("the transaction failed earlier and was rolled back");
    }
  }
  std::int64_t last_insert_id() override {
    // The identity the last INSERT drew on this connection.
    Result result(checked(connection_, PQexec(connection_, "SELECT lastval()")));
    return std::strtoll(PQgetvalue(result.result, 0, 0), nullptr, 10);
  }
  // Anything but idle counts, including a transaction that has failed and still waits for its
  // ROLLBACK.
  bool in_transaction() override { return PQtransactionStatus(connection_) != PQTRANS_IDLE; }
  const Dialect& dialect() const override { return postgres_dialect(); }

 private:
  PGconn* connection_;
  std::uint64_t prepared_ = 0;
};

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& connection_string, Mode mode) {
  return std::make_unique<PostgresConnection>(connection_string, mode);
}

}  // namespace verbix::backend::store
