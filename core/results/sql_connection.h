#pragma once
// The one port between the results store's rules (ResultsStore) and a database engine:
// statements prepared once and run with bound values only, never with values pasted into
// the SQL. The engines (store/: SQLite through sqlite3, PostgreSQL through libpq) implement
// it; the SQL the store sends is written once for both, with "?" for every value (the
// PostgreSQL engine numbers them $1, $2, ...).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace marvane {

enum class SqlDialect { Sqlite, Postgres };

// A value bound to a statement: NULL, a whole number, a real, a text (UTF-8, not copied:
// it must live until the statement has run).
using SqlParam = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

struct SqlOutcome {
  bool ok = true;
  // The store could not be reached, or it is busy or refused the write for a reason that
  // may pass (the server gone, the file locked): what is to be sent waits in the queue.
  bool unreachable = false;
  std::string error;  // the engine's words
  explicit operator bool() const { return ok; }
};

// A prepared statement. Run binds the values and runs it; rows of a query then come with
// Step, their columns read by index from 0 while the row is current.
class SqlStatement {
 public:
  virtual ~SqlStatement() = default;
  virtual SqlOutcome Run(std::span<const SqlParam> params) = 0;
  // The next row; false after the last (or on a failure, which Outcome then tells).
  virtual bool Step() = 0;
  virtual SqlOutcome Outcome() const = 0;
  virtual bool IsNull(int column) const = 0;
  virtual std::int64_t Int(int column) const = 0;
  virtual double Real(int column) const = 0;  // NaN for NULL
  virtual std::string_view Text(int column) const = 0;
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual SqlDialect Dialect() const = 0;
  // What the store is, for messages: the file, or the server and database (never a password).
  virtual std::string Describe() const = 0;
  // Runs SQL that takes no values (the schema's statements, a transaction's end).
  virtual SqlOutcome Execute(std::string_view sql) = 0;
  // Prepares sql; nullptr with why in outcome when the engine refuses it.
  virtual std::unique_ptr<SqlStatement> Prepare(std::string_view sql, SqlOutcome& outcome) = 0;
  // A transaction that writes: SQLite takes its write lock at once (BEGIN IMMEDIATE), so
  // two writers wait for each other instead of failing half-way.
  virtual SqlOutcome BeginWrite() = 0;
};

}  // namespace marvane
