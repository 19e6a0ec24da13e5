#include "store/postgres_connection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace marvane {

namespace {

std::string Trimmed(const char* text) {
  std::string out = text != nullptr ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Failures that may pass: the connection lost or refused, the server shutting down or
// starting, a deadlock or a serialization conflict, resources short.
bool TransientState(const char* state) {
  if (state == nullptr) return true;  // no answer from the server at all
  const std::string s = state;
  return s.starts_with("08") || s.starts_with("53") || s.starts_with("57P") || s == "40001" || s == "40P01";
}

SqlOutcome Failure(PGconn* conn, const PGresult* result) {
  SqlOutcome out;
  out.ok = false;
  const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  out.unreachable = PQstatus(conn) == CONNECTION_BAD || TransientState(state);
  out.error = Trimmed(result != nullptr && PQresultErrorMessage(result)[0] != '\0' ? PQresultErrorMessage(result)
                                                                                   : PQerrorMessage(conn));
  return out;
}

bool Succeeded(const PGresult* result) {
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// "?" as PostgreSQL's $1, $2, ... outside quoted text.
std::string NumberedParameters(std::string_view sql) {
  std::string out;
  int n = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += '$' + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

class PostgresStatement final : public SqlStatement {
 public:
  PostgresStatement(PGconn* conn, std::string name) : conn_(conn), name_(std::move(name)) {}
  ~PostgresStatement() override { PQclear(result_); }

  SqlOutcome Run(std::span<const SqlParam> params) override {
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    texts_.assign(params.size(), std::string());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (std::holds_alternative<std::nullptr_t>(params[i])) continue;
      if (const auto* whole = std::get_if<std::int64_t>(&params[i])) {
        texts_[i] = std::to_string(*whole);
      } else if (const auto* real = std::get_if<double>(&params[i])) {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, *real);
        texts_[i].assign(buffer, ec == std::errc() ? end : buffer);
      } else {
        texts_[i] = std::string(std::get<std::string_view>(params[i]));
      }
      values[i] = texts_[i].c_str();
      lengths[i] = static_cast<int>(texts_[i].size());
    }
    result_ = PQexecPrepared(conn_, name_.c_str(), static_cast<int>(params.size()), values.data(), lengths.data(),
                             nullptr, 0);
    outcome_ = Succeeded(result_) ? SqlOutcome{} : Failure(conn_, result_);
    return outcome_;
  }

  bool Step() override {
    if (!outcome_ || result_ == nullptr) return false;
    if (row_ + 1 >= PQntuples(result_)) return false;
    ++row_;
    return true;
  }

  SqlOutcome Outcome() const override { return outcome_; }
  bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  std::int64_t Int(int column) const override {
    const std::string_view text = Text(column);
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  double Real(int column) const override {
    if (IsNull(column)) return std::numeric_limits<double>::quiet_NaN();
    const std::string_view text = Text(column);
    double value = std::numeric_limits<double>::quiet_NaN();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  std::string_view Text(int column) const override {
    return std::string_view(PQgetvalue(result_, row_, column),
                            static_cast<std::size_t>(PQgetlength(result_, row_, column)));
  }

 private:
  PGconn* conn_;
  std::string name_;
  PGresult* result_ = nullptr;
  int row_ = -1;
  std::vector<std::string> texts_;
  SqlOutcome outcome_;
};

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(PGconn* conn) : conn_(conn) {}
  ~PostgresConnection() override { PQfinish(conn_); }

  SqlDialect Dialect() const override { return SqlDialect::Postgres; }
  std::string Describe() const override {
    const std::string host = Trimmed(PQhost(conn_));
    return std::string(PQuser(conn_)) + "@" + (host.starts_with("/") ? "localhost" : host) + ":" + PQport(conn_) + "/" +
           PQdb(conn_);
  }

  SqlOutcome Execute(std::string_view sql) override {
    PGresult* result = PQexec(conn_, std::string(sql).c_str());
    const SqlOutcome out = Succeeded(result) ? SqlOutcome{} : Failure(conn_, result);
    PQclear(result);
    return out;
  }

  std::unique_ptr<SqlStatement> Prepare(std::string_view sql, SqlOutcome& outcome) override {
    const std::string name = "marvane_" + std::to_string(++prepared_);
    PGresult* result = PQprepare(conn_, name.c_str(), NumberedParameters(sql).c_str(), 0, nullptr);
    outcome = Succeeded(result) ? SqlOutcome{} : Failure(conn_, result);
    PQclear(result);
    if (!outcome) return nullptr;
    return std::make_unique<PostgresStatement>(conn_, name);
  }

  SqlOutcome BeginWrite() override { return Execute("BEGIN"); }

 private:
  PGconn* conn_;
  int prepared_ = 0;
};

void Quiet(void*, const char*) {}

}  // namespace

std::string CheckPostgresConninfo(const std::string& conninfo) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    std::string out = "the store's connection string does not read: " + Trimmed(error);
    PQfreemem(error);
    return out;
  }
  std::string out;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o)
    if (std::strcmp(o->keyword, "password") == 0 && o->val != nullptr && o->val[0] != '\0')
      out =
          "the store's connection string holds a password; Marvane's files must not: put it in ~/.pgpass "
          "(or the file PGPASSFILE names) or in a service file";
  PQconninfoFree(options);
  return out;
}

ConnectionOpen OpenPostgresConnection(const std::string& conninfo, int connectTimeoutSeconds) {
  ConnectionOpen out;
  if (std::string refused = CheckPostgresConninfo(conninfo); !refused.empty()) {
    out.error = refused;
    return out;
  }
  const std::string timeout = std::to_string(connectTimeoutSeconds);
  // The string comes last, so that what it sets itself wins over these defaults.
  const char* keywords[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
  const char* values[] = {timeout.c_str(), "marvane", "UTF8", conninfo.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    out.unreachable = true;
    out.error = conn != nullptr ? Trimmed(PQerrorMessage(conn)) : "libpq could not make a connection";
    PQfinish(conn);
    return out;
  }
  PQsetNoticeProcessor(conn, Quiet, nullptr);
  out.connection = std::make_unique<PostgresConnection>(conn);
  return out;
}

}  // namespace marvane
