#include "store/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace marvane {

namespace fs = std::filesystem;

namespace {

// Failures that may pass: the file locked or busy, unreadable or unwritable for now, the
// disk full. What is sent waits in the queue for them.
bool Transient(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

SqlOutcome Failure(sqlite3* db, int code) {
  SqlOutcome out;
  out.ok = false;
  out.unreachable = Transient(code);
  out.error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return out;
}

class SqliteStatement final : public SqlStatement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~SqliteStatement() override { sqlite3_finalize(statement_); }

  SqlOutcome Run(std::span<const SqlParam> params) override {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    pending_ = done_ = false;
    outcome_ = {};
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      int rc = SQLITE_OK;
      if (std::holds_alternative<std::nullptr_t>(params[i])) {
        rc = sqlite3_bind_null(statement_, at);
      } else if (const auto* whole = std::get_if<std::int64_t>(&params[i])) {
        rc = sqlite3_bind_int64(statement_, at, *whole);
      } else if (const auto* real = std::get_if<double>(&params[i])) {
        rc = sqlite3_bind_double(statement_, at, *real);
      } else {
        const std::string_view text = std::get<std::string_view>(params[i]);
        rc = sqlite3_bind_text64(statement_, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
      if (rc != SQLITE_OK) return outcome_ = Failure(db_, rc);
    }
    Advance();
    if (!outcome_) {
      sqlite3_reset(statement_);
      return outcome_;
    }
    return outcome_;
  }

  bool Step() override {
    if (pending_) {
      pending_ = false;
      return true;
    }
    if (done_ || !outcome_) return false;
    Advance();
    if (pending_) {
      pending_ = false;
      return true;
    }
    return false;
  }

  SqlOutcome Outcome() const override { return outcome_; }
  bool IsNull(int column) const override { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::int64_t Int(int column) const override { return sqlite3_column_int64(statement_, column); }
  double Real(int column) const override {
    return IsNull(column) ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(statement_, column);
  }
  std::string_view Text(int column) const override {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) return {};
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }

 private:
  void Advance() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
      pending_ = true;
    } else if (rc == SQLITE_DONE) {
      done_ = true;
      sqlite3_reset(statement_);  // lets go of its read of the file
    } else {
      outcome_ = Failure(db_, rc);
      done_ = true;
      sqlite3_reset(statement_);
    }
  }

  sqlite3* db_;
  sqlite3_stmt* statement_;
  bool pending_ = false;  // a row was read and not yet handed out
  bool done_ = false;
  SqlOutcome outcome_;
};

class SqliteConnection final : public SqlConnection {
 public:
  SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  SqlDialect Dialect() const override { return SqlDialect::Sqlite; }
  std::string Describe() const override { return path_; }

  SqlOutcome Execute(std::string_view sql) override {
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    SqlOutcome out;
    out.ok = false;
    out.unreachable = Transient(rc);
    out.error = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return out;
  }

  std::unique_ptr<SqlStatement> Prepare(std::string_view sql, SqlOutcome& outcome) override {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement, nullptr);
    if (rc != SQLITE_OK) {
      outcome = Failure(db_, rc);
      sqlite3_finalize(statement);
      return nullptr;
    }
    outcome = {};
    return std::make_unique<SqliteStatement>(db_, statement);
  }

  SqlOutcome BeginWrite() override { return Execute("BEGIN IMMEDIATE"); }

 private:
  sqlite3* db_;
  std::string path_;
};

}  // namespace

ConnectionOpen OpenSqliteConnection(const fs::path& file, int busyMs) {
  ConnectionOpen out;
  std::error_code ec;
  const fs::path folder = file.parent_path();
  if (!folder.empty() && !fs::exists(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      out.unreachable = true;
      out.error = "cannot make the folder " + folder.string() + ": " + ec.message();
      return out;
    }
    ::chmod(folder.c_str(), 0700);
  }
  // The file is made here, so that it is the user's alone from its first byte.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    out.unreachable = true;
    out.error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return out;
  }
  ::close(fd);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    out.unreachable = Transient(rc);
    out.error = file.string() + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return out;
  }
  sqlite3_busy_timeout(db, busyMs);
  sqlite3_extended_result_codes(db, 1);
  auto connection = std::make_unique<SqliteConnection>(db, file.string());
  for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"}) {
    if (SqlOutcome set = connection->Execute(pragma); !set) {
      out.unreachable = set.unreachable;
      out.error = file.string() + ": " + set.error;
      return out;
    }
  }
  out.connection = std::move(connection);
  return out;
}

}  // namespace marvane
