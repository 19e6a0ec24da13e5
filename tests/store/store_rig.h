#pragma once
// The store suite's rig: one engine a test parameter (SQLite in a temporary folder, or a
// PostgreSQL server of the test's own), a clock the test sets, and a connection that can
// make its store go away at a chosen statement.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "postgres_server.h"
#include "results/results_store.h"
#include "store/postgres_connection.h"
#include "store/sqlite_connection.h"
#include "test_support.h"

namespace marvane::test {

enum class Engine { Sqlite, Postgres };

inline const char* EngineText(Engine engine) { return engine == Engine::Sqlite ? "Sqlite" : "Postgres"; }
inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) { return EngineText(info.param); }
// Named in the test list as in the tests' names.
inline void PrintTo(Engine engine, std::ostream* os) { *os << EngineText(engine); }

class SetClock final : public StoreClock {
 public:
  StoreTime Now() const override { return now; }
  StoreTime now{1798761600, 60};  // 2027-01-01T01:00:00+01:00
};

// A connection that calls goAway once: before the k-th BeginWrite is carried out, or
// that many statement runs after it.
class InterruptingConnection final : public SqlConnection {
 public:
  InterruptingConnection(std::unique_ptr<SqlConnection> inner, int begin, int runsAfter, std::function<void()> goAway)
      : inner_(std::move(inner)), begin_(begin), runsAfter_(runsAfter), goAway_(std::move(goAway)) {}
  SqlDialect Dialect() const override { return inner_->Dialect(); }
  std::string Describe() const override { return inner_->Describe(); }
  SqlOutcome Execute(std::string_view sql) override { return inner_->Execute(sql); }
  SqlOutcome BeginWrite() override {
    if (++begins_ == begin_ && runsAfter_ == 0) Fire();
    return inner_->BeginWrite();
  }
  std::unique_ptr<SqlStatement> Prepare(std::string_view sql, SqlOutcome& outcome) override {
    std::unique_ptr<SqlStatement> made = inner_->Prepare(sql, outcome);
    if (!made) return nullptr;
    return std::make_unique<Statement>(std::move(made), *this);
  }

 private:
  class Statement final : public SqlStatement {
   public:
    Statement(std::unique_ptr<SqlStatement> inner, InterruptingConnection& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    SqlOutcome Run(std::span<const SqlParam> params) override {
      owner_.Ran();
      return inner_->Run(params);
    }
    bool Step() override { return inner_->Step(); }
    SqlOutcome Outcome() const override { return inner_->Outcome(); }
    bool IsNull(int c) const override { return inner_->IsNull(c); }
    std::int64_t Int(int c) const override { return inner_->Int(c); }
    double Real(int c) const override { return inner_->Real(c); }
    std::string_view Text(int c) const override { return inner_->Text(c); }

   private:
    std::unique_ptr<SqlStatement> inner_;
    InterruptingConnection& owner_;
  };
  void Ran() {
    if (begins_ == begin_ && ++runs_ == runsAfter_) Fire();
  }
  void Fire() {
    if (!fired_) goAway_();
    fired_ = true;
  }
  std::unique_ptr<SqlConnection> inner_;
  int begin_, runsAfter_;
  std::function<void()> goAway_;
  int begins_ = 0, runs_ = 0;
  bool fired_ = false;
};

class StoreRig : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Postgres) {
      if (const std::string reason = PostgresServer::Unavailable(); !reason.empty())
        GTEST_SKIP() << "SKIPPED: " << reason;
      server_ = std::make_unique<PostgresServer>();
      ASSERT_TRUE(server_->ok()) << server_->error();
    }
  }

  ConnectionOpen Connect(int busyMs = 300) {
    if (GetParam() == Engine::Sqlite) return OpenSqliteConnection(folder.path() / "results.sqlite", busyMs);
    return OpenPostgresConnection(server_->Conninfo(), 5);
  }
  // The store's location as marvane.conf or --store would name it.
  std::string Url() const {
    return GetParam() == Engine::Sqlite ? "sqlite:" + (folder.path() / "results.sqlite").string() : server_->Conninfo();
  }

  std::unique_ptr<ResultsStore> Open() {
    ConnectionOpen connection = Connect();
    EXPECT_TRUE(connection) << connection.error;
    if (!connection) return nullptr;
    StoreOpenResult opened = ResultsStore::Open(std::move(connection.connection), clock);
    EXPECT_TRUE(opened) << opened.error;
    return std::move(opened.store);
  }

  // One whole number the store answers to sql, for checks behind the store's back.
  std::int64_t Scalar(const std::string& sql) {
    ConnectionOpen c = Connect();
    if (!c) return -1;
    SqlOutcome outcome;
    auto s = c.connection->Prepare(sql, outcome);
    if (!s || !s->Run({}) || !s->Step()) return -1;
    return s->Int(0);
  }
  void Exec(const std::string& sql) {
    ConnectionOpen c = Connect();
    ASSERT_TRUE(c) << c.error;
    const SqlOutcome done = c.connection->Execute(sql);
    ASSERT_TRUE(done) << done.error;
  }

  // The store goes away and comes back: the server stopped at once and started again;
  // for SQLite, another program holding the file's lock, and letting it go.
  void GoAway() {
    if (GetParam() == Engine::Postgres) {
      ASSERT_TRUE(server_->Stop());
      return;
    }
    ConnectionOpen c = Connect();
    ASSERT_TRUE(c) << c.error;
    locker_ = std::move(c.connection);
    ASSERT_TRUE(locker_->Execute("BEGIN EXCLUSIVE"));
  }
  void ComeBack() {
    if (GetParam() == Engine::Postgres) {
      ASSERT_TRUE(server_->Start());
      return;
    }
    locker_->Execute("ROLLBACK");
    locker_.reset();
  }

  TempFolder folder;
  SetClock clock;
  std::unique_ptr<PostgresServer> server_;

 private:
  std::unique_ptr<SqlConnection> locker_;
};

}  // namespace marvane::test
