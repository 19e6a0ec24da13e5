// The results store's speed against bare statements of the same engine on the same rows,
// each beside its yardstick in the same run:
//
// - BM_WriteSequence999/E: ResultsStore::WriteSequence of a 999-row sequence (its runs,
//   results and check rows, in one transaction) against BM_BareInserts999/E, the same
//   rows through prepared inserts of the engine's own C library in one transaction.
//   Goal: <= 1.5x the yardstick on each engine.
// - BM_FilterResults1M/E: the results window's filter over 1,000,000 results (a part of
//   the name, the matching rows counted and the first page of 200 in time order) against
//   BM_BareFilter1M/E, the same count and page by a bare SELECT. Goal: <= 1.5x, and
//   < 100 ms on SQLite.
// - BM_ChartSeries100k/E: a control chart's 100,000 check results (CheckSeries) against
//   BM_BareChart100k/E, a bare SELECT of the same rows. Goal: <= 1.5x, < 100 ms on SQLite.
//
// - BM_WindowFilter1M/E: the same filter as the results window shows it, query to drawn:
//   the table's count and first page through its store service, the qc verdicts already
//   made (as in an open window), and the texts of the 30 rows the table shows. Against
//   BM_BareFilter1M/E. Goal: <= 1.5x, and < 100 ms on SQLite.
// - BM_WindowChart100k/E: the control chart of the 100,000 checks, query to drawn:
//   BuildControlChart (series, limits, Westgard's rules) and DrawControlChart on a
//   1000 x 600 raster. Against BM_BareChart100k/E. Goal: <= 1.5x, < 100 ms on SQLite.
// - BM_WindowFarPage1M/E: a page of the whole table half way down (the scroll bar dragged
//   to the middle), newest first. No goal; the figure says how long the rows show "...".
//
// E is 0 for SQLite (a file under TMPDIR) and 1 for PostgreSQL (a server the program
// starts with initdb in a temporary folder, as the store's tests do; skipped where
// PostgreSQL is not installed).

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/raster_canvas.h"
#include "million_results.h"
#include "postgres_server.h"
#include "results/control_chart.h"
#include "results/results_store.h"
#include "results_window/control_chart_plot.h"
#include "results_window/results_table.h"
#include "store/postgres_connection.h"
#include "store/sqlite_connection.h"
#include "test_support.h"

namespace {

using namespace marvane;

class FixedClock final : public StoreClock {
 public:
  StoreTime Now() const override { return {1798761600, 60}; }
};
const FixedClock kClock;

// One engine's store: for SQLite a file, for PostgreSQL a server of the program's own.
struct Engine {
  test::TempFolder folder;
  std::unique_ptr<test::PostgresServer> server;
  std::string skip;

  explicit Engine(bool postgres) {
    if (!postgres) return;
    skip = test::PostgresServer::Unavailable();
    if (!skip.empty()) return;
    server = std::make_unique<test::PostgresServer>();
    if (!server->ok()) skip = server->error();
  }
  bool Postgres() const { return server != nullptr; }
  std::string SqliteFile(const std::string& name) const { return (folder.path() / (name + ".sqlite")).string(); }
  std::unique_ptr<SqlConnection> Connect(const std::string& name) {
    ConnectionOpen c =
        Postgres() ? OpenPostgresConnection(server->Conninfo(name)) : OpenSqliteConnection(SqliteFile(name));
    return std::move(c.connection);
  }
  // A database of its own for each benchmark, so that none sees another's rows.
  void MakeDatabase(const std::string& name) {
    if (!Postgres()) return;
    ConnectionOpen c = OpenPostgresConnection(server->Conninfo());
    c.connection->Execute("CREATE DATABASE " + name);
  }
};

Engine& EngineOf(int which) {
  static Engine sqlite(false);
  static Engine postgres(true);
  return which == 0 ? sqlite : postgres;
}

SequenceRecord Sequence999(std::int64_t n) {
  SequenceRecord r;
  r.key = "bench-" + std::to_string(n);
  r.name = "bench " + std::to_string(n);
  r.folder = "/lab/bench";
  r.context.instrument = {"fia-1", "bench.so", "Meter OK"};
  r.context.person = {"jdoe", "Jane Doe"};
  r.context.started = {1798761600 + n * 3600, 60};
  r.context.ended = {1798761600 + n * 3600 + 3000, 60};
  r.method = "Nitrate";
  r.period = 0.1;
  for (int i = 1; i <= 999; ++i) {
    r.runs.push_back(RunRecord{i, "x.wvd", std::string(64, 'a'), "Nitrate", 0.1, 1200});
    ResultRecord result;
    result.row = i;
    result.result.name = "Sample " + std::to_string(i);
    result.result.role = i % 10 == 0 ? CalibrationRole::Check : CalibrationRole::Sample;
    result.result.position = i % 255 + 1;
    result.result.injections = 3;
    result.result.meanHeight = 100 + i * 0.01;
    result.result.concentration = 1e-4;
    result.result.sd = 1e-6;
    result.result.rsdPercent = 1;
    result.result.low = 0.9e-4;
    result.result.high = 1.1e-4;
    result.result.recoveryPercent = i % 10 == 0 ? 100.5 : std::nan("");
    result.result.flags = i % 13 == 0 ? "below_lod" : "";
    result.knownConcentration = i % 10 == 0 ? 1e-4 : std::nan("");
    r.results.push_back(result);
  }
  return r;
}

void SkipWithout(benchmark::State& state, Engine& engine) {
  if (!engine.skip.empty()) state.SkipWithError(("SKIPPED: " + engine.skip).c_str());
}

void BM_WriteSequence999(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  engine.MakeDatabase("write_store");
  StoreOpenResult store = ResultsStore::Open(engine.Connect("write_store"), kClock);
  static std::int64_t n = 0;  // on across the runs the library makes, so that every key is new
  for (auto _ : state) {
    const SequenceRecord record = Sequence999(++n);
    if (const StoreWrite w = store.store->WriteSequence(record); w.status != WriteStatus::Written) {
      state.SkipWithError(w.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_WriteSequence999)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same rows through the engine's own library: one sequence row, then each run, result
// and check row by a prepared insert, in one transaction.
void BM_BareInserts999(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  engine.MakeDatabase("write_bare");
  // The tables made as the store makes them.
  ResultsStore::Open(engine.Connect("write_bare"), kClock);
  const char* sequenceSql =
      "INSERT INTO sequences (seq_key, version, name, folder, instrument_id, operator_account, operator_name, method,"
      " period, started_utc, started_offset, ended_utc, ended_offset, stored_utc)"
      " VALUES ($1, 1, $2, '/lab', 1, 'jdoe', 'Jane Doe', 'Nitrate', 0.1, 0, 60, 0, 60, 0) RETURNING id";
  const char* runSql =
      "INSERT INTO runs (sequence_id, row_number, file, sha256, method, period, points) VALUES ($1, $2, $3, $4, $5, "
      "$6, $7)";
  const char* resultSql =
      "INSERT INTO results (sequence_id, row_number, name, name_folded, role, position, injections, mean_height_mv,"
      " concentration, sd, rsd_percent, low, high, recovery_percent, flags, known_concentration, time_utc, time_offset)"
      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18) RETURNING id";
  const char* checkSql =
      "INSERT INTO checks (result_id, sequence_id, row_number, name, known_concentration, found, recovery_percent,"
      " time_utc, time_offset) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";
  static std::int64_t n = 0;  // on across the runs the library makes, so that every key is new
  if (!engine.Postgres()) {
    sqlite3* db = nullptr;
    sqlite3_open(engine.SqliteFile("write_bare").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; INSERT INTO instruments (host, driver, "
                 "modules) VALUES ('fia-1', 'bench.so', 'Meter OK')",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *seq, *run, *res, *chk;
    sqlite3_prepare_v2(db, sequenceSql, -1, &seq, nullptr);
    sqlite3_prepare_v2(db, runSql, -1, &run, nullptr);
    sqlite3_prepare_v2(db, resultSql, -1, &res, nullptr);
    sqlite3_prepare_v2(db, checkSql, -1, &chk, nullptr);
    for (auto _ : state) {
      const SequenceRecord r = Sequence999(++n);
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_text(seq, 1, r.key.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(seq, 2, r.name.c_str(), -1, SQLITE_STATIC);
      sqlite3_step(seq);
      const std::int64_t id = sqlite3_column_int64(seq, 0);
      sqlite3_reset(seq);
      for (const RunRecord& x : r.runs) {
        sqlite3_bind_int64(run, 1, id);
        sqlite3_bind_int64(run, 2, x.row);
        sqlite3_bind_text(run, 3, x.file.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(run, 4, x.sha256.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(run, 5, x.method.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(run, 6, x.period);
        sqlite3_bind_int64(run, 7, x.points);
        sqlite3_step(run);
        sqlite3_reset(run);
      }
      for (const ResultRecord& x : r.results) {
        const ResultRow& v = x.result;
        const std::string folded = FoldedName(v.name);
        const auto real = [&](int at, double value) {
          if (std::isfinite(value)) {
            sqlite3_bind_double(res, at, value);
          } else {
            sqlite3_bind_null(res, at);
          }
        };
        sqlite3_bind_int64(res, 1, id);
        sqlite3_bind_int64(res, 2, x.row);
        sqlite3_bind_text(res, 3, v.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(res, 4, folded.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(res, 5, RoleName(v.role), -1, SQLITE_STATIC);
        sqlite3_bind_int64(res, 6, v.position);
        sqlite3_bind_int64(res, 7, v.injections);
        real(8, v.meanHeight);
        real(9, v.concentration);
        real(10, v.sd);
        real(11, v.rsdPercent);
        real(12, v.low);
        real(13, v.high);
        real(14, v.recoveryPercent);
        sqlite3_bind_text(res, 15, v.flags.c_str(), -1, SQLITE_STATIC);
        real(16, x.knownConcentration);
        sqlite3_bind_int64(res, 17, r.context.ended.utc);
        sqlite3_bind_int64(res, 18, 60);
        sqlite3_step(res);
        const std::int64_t resultId = sqlite3_column_int64(res, 0);
        sqlite3_reset(res);
        if (v.role != CalibrationRole::Check) continue;
        sqlite3_bind_int64(chk, 1, resultId);
        sqlite3_bind_int64(chk, 2, id);
        sqlite3_bind_int64(chk, 3, x.row);
        sqlite3_bind_text(chk, 4, v.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_double(chk, 5, x.knownConcentration);
        sqlite3_bind_double(chk, 6, v.concentration);
        sqlite3_bind_double(chk, 7, v.recoveryPercent);
        sqlite3_bind_int64(chk, 8, r.context.ended.utc);
        sqlite3_bind_int64(chk, 9, 60);
        sqlite3_step(chk);
        sqlite3_reset(chk);
      }
      if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("not written");
    }
    for (sqlite3_stmt* s : {seq, run, res, chk}) sqlite3_finalize(s);
    sqlite3_close(db);
    return;
  }
  PGconn* conn = PQconnectdb(engine.server->Conninfo("write_bare").c_str());
  PQclear(PQexec(conn, "INSERT INTO instruments (host, driver, modules) VALUES ('fia-1', 'bench.so', 'Meter OK')"));
  PQclear(PQprepare(conn, "seq", sequenceSql, 0, nullptr));
  PQclear(PQprepare(conn, "run", runSql, 0, nullptr));
  PQclear(PQprepare(conn, "res", resultSql, 0, nullptr));
  PQclear(PQprepare(conn, "chk", checkSql, 0, nullptr));
  const auto text = [](double v) { return std::isfinite(v) ? std::to_string(v) : std::string(); };
  for (auto _ : state) {
    const SequenceRecord r = Sequence999(++n);
    PQclear(PQexec(conn, "BEGIN"));
    const char* sv[] = {r.key.c_str(), r.name.c_str()};
    PGresult* s = PQexecPrepared(conn, "seq", 2, sv, nullptr, nullptr, 0);
    const std::string id = PQgetvalue(s, 0, 0);
    PQclear(s);
    for (const RunRecord& x : r.runs) {
      const std::string row = std::to_string(x.row), period = text(x.period), points = std::to_string(x.points);
      const char* v[] = {id.c_str(),       row.c_str(),    x.file.c_str(), x.sha256.c_str(),
                         x.method.c_str(), period.c_str(), points.c_str()};
      PQclear(PQexecPrepared(conn, "run", 7, v, nullptr, nullptr, 0));
    }
    const std::string ended = std::to_string(r.context.ended.utc);
    for (const ResultRecord& x : r.results) {
      const ResultRow& v = x.result;
      const std::string row = std::to_string(x.row), folded = FoldedName(v.name), pos = std::to_string(v.position),
                        inj = std::to_string(v.injections);
      const std::string reals[] = {
          text(v.meanHeight),      text(v.concentration),     text(v.sd), text(v.rsdPercent), text(v.low), text(v.high),
          text(v.recoveryPercent), text(x.knownConcentration)};
      const auto orNull = [](const std::string& t) { return t.empty() ? nullptr : t.c_str(); };
      const char* p[] = {
          id.c_str(),       row.c_str(),      v.name.c_str(),   folded.c_str(),   RoleName(v.role), pos.c_str(),
          inj.c_str(),      orNull(reals[0]), orNull(reals[1]), orNull(reals[2]), orNull(reals[3]), orNull(reals[4]),
          orNull(reals[5]), orNull(reals[6]), v.flags.c_str(),  orNull(reals[7]), ended.c_str(),    "60"};
      PGresult* res = PQexecPrepared(conn, "res", 18, p, nullptr, nullptr, 0);
      const std::string resultId = PQgetvalue(res, 0, 0);
      PQclear(res);
      if (v.role != CalibrationRole::Check) continue;
      const char* c[] = {resultId.c_str(), id.c_str(),       row.c_str(),
                         v.name.c_str(),   reals[7].c_str(), reals[1].c_str(),
                         reals[6].c_str(), ended.c_str(),    "60"};
      PQclear(PQexecPrepared(conn, "chk", 9, c, nullptr, nullptr, 0));
    }
    PGresult* done = PQexec(conn, "COMMIT");
    if (PQresultStatus(done) != PGRES_COMMAND_OK) state.SkipWithError("not written");
    PQclear(done);
  }
  PQfinish(conn);
}
BENCHMARK(BM_BareInserts999)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct Filled {
  std::unique_ptr<ResultsStore> store;
  std::unique_ptr<SqlConnection> bare;  // a connection of its own for the yardsticks
};

Filled& FilledStore(int which) {
  static Filled filled[2];
  Filled& f = filled[which];
  if (f.store) return f;
  Engine& engine = EngineOf(which);
  engine.MakeDatabase("million");
  f.store = std::move(ResultsStore::Open(engine.Connect("million"), kClock).store);
  f.store->Connection().Execute(test::MillionResultsSql(1, true));
  f.bare = engine.Connect("million");
  return f;
}

// The name filter as typed in the window: matches Sample 12, 120 to 129 and 1200 to 1299
// (million_results.h), 22,210 rows across the sequences.
ResultFilter NameFilter() {
  ResultFilter filter;
  filter.name = "sample 12";
  return filter;
}

void BM_FilterResults1M(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  ResultsStore& store = *FilledStore(static_cast<int>(state.range(0))).store;
  std::int64_t rows = 0;
  for (auto _ : state) {
    const auto count = store.CountResults(NameFilter());
    const auto page = store.Results(NameFilter(), ResultOrder{}, 0, 200);
    rows = count.value;
    benchmark::DoNotOptimize(page.value.data());
    if (page.value.size() != 200) state.SkipWithError("short page");
  }
  state.counters["matching"] = static_cast<double>(rows);
}
BENCHMARK(BM_FilterResults1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same count and page by bare SELECTs through the port's statements.
void BM_BareFilter1M(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  SqlConnection& c = *FilledStore(static_cast<int>(state.range(0))).bare;
  SqlOutcome o;
  auto count = c.Prepare("SELECT COUNT(*) FROM results WHERE name_folded LIKE ?", o);
  auto page = c.Prepare(
      "SELECT r.row_number, r.name, r.role, r.position, r.injections, r.mean_height_mv, r.concentration, r.sd,"
      " r.rsd_percent, r.low, r.high, r.recovery_percent, r.flags, r.known_concentration, r.time_utc, r.time_offset,"
      " s.name, s.seq_key, s.folder, i.host, ru.file FROM results r JOIN sequences s ON s.id = r.sequence_id"
      " JOIN instruments i ON i.id = s.instrument_id LEFT JOIN runs ru ON ru.sequence_id = r.sequence_id AND"
      " ru.row_number = r.row_number WHERE r.name_folded LIKE ? ORDER BY r.time_utc, r.id LIMIT 200",
      o);
  const SqlParam pattern[] = {std::string_view("%sample 12%")};
  for (auto _ : state) {
    count->Run(pattern);
    count->Step();
    benchmark::DoNotOptimize(count->Int(0));
    while (count->Step()) {
    }
    page->Run(pattern);
    std::vector<StoredResult> rows;
    while (page->Step()) {
      StoredResult& r = rows.emplace_back();
      r.record.result.name = page->Text(1);
      r.record.result.concentration = page->Real(6);
      r.record.result.flags = page->Text(12);
      r.sequence = page->Text(16);
      r.instrument = page->Text(19);
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_BareFilter1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChartSeries100k(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  ResultsStore& store = *FilledStore(static_cast<int>(state.range(0))).store;
  for (auto _ : state) {
    const auto series = store.CheckSeries("Bulk check", 1e-4);
    if (series.value.size() != 100000) state.SkipWithError("not 100,000 points");
    benchmark::DoNotOptimize(series.value.data());
  }
}
BENCHMARK(BM_ChartSeries100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareChart100k(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  SqlConnection& c = *FilledStore(static_cast<int>(state.range(0))).bare;
  SqlOutcome o;
  auto s = c.Prepare(
      "SELECT c.time_utc, c.time_offset, c.sequence_id, c.row_number, s.name, c.found, c.recovery_percent"
      " FROM checks c JOIN sequences s ON s.id = c.sequence_id WHERE c.name = ? AND c.known_concentration = ?"
      " ORDER BY c.time_utc, c.sequence_id, c.row_number",
      o);
  const SqlParam params[] = {std::string_view("Bulk check"), 1e-4};
  for (auto _ : state) {
    s->Run(params);
    std::vector<CheckPoint> points;
    while (s->Step()) {
      CheckPoint& p = points.emplace_back();
      p.time = {s->Int(0), static_cast<int>(s->Int(1))};
      p.run = s->Int(2);
      p.row = static_cast<int>(s->Int(3));
      p.sequence = s->Text(4);
      p.found = s->Real(5);
      p.recoveryPercent = s->Real(6);
    }
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_BareChart100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The store's thread as a benchmark has it: each work run at once on the store given and
// its answer handed on at once, so that what is timed is the window's work and the store's.
class InlineStoreService final : public StoreService {
 public:
  explicit InlineStoreService(ResultsStore& store) : store_(store) {}
  void Post(Work work) override {
    StoreReply reply = work(StoreAtHand{&store_, {}});
    if (reply.onWindow) reply.onWindow();
  }
  double BusyForMs() const override { return 0; }

 private:
  ResultsStore& store_;
};

// The 30 rows a table shows, as texts; false when one has not come.
bool DrawnRows(ResultsTable& table, std::int64_t first) {
  std::size_t chars = 0;
  for (std::int64_t row = first; row < first + 30; ++row) {
    if (table.Row(row) == nullptr) return false;
    for (int c = 0; c < kResultsColumns; ++c) chars += table.Cell(row, c).size();
  }
  benchmark::DoNotOptimize(chars);
  return true;
}

void BM_WindowFilter1M(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  InlineStoreService service(*FilledStore(static_cast<int>(state.range(0))).store);
  ResultsTable table(service);
  table.Show({}, ResultOrder{});  // the window opened: its verdicts made once
  for (auto _ : state) {
    table.Show(NameFilter(), ResultOrder{});
    if (!DrawnRows(table, 0)) state.SkipWithError(table.Status().c_str());
  }
  state.counters["matching"] = static_cast<double>(table.RowCount());
}
BENCHMARK(BM_WindowFilter1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindowChart100k(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  ResultsStore& store = *FilledStore(static_cast<int>(state.range(0))).store;
  RasterCanvas canvas(1000, 600);
  for (auto _ : state) {
    const ControlChart chart = BuildControlChart(store, "Bulk check", 1e-4);
    if (!chart.ok || chart.points.size() != 100000) state.SkipWithError("not the 100,000 checks' chart");
    DrawControlChart(canvas, {0, 0, 1000, 600}, chart);
    benchmark::DoNotOptimize(canvas.PixelAt(500, 300));
  }
}
BENCHMARK(BM_WindowChart100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindowFarPage1M(benchmark::State& state) {
  Engine& engine = EngineOf(static_cast<int>(state.range(0)));
  SkipWithout(state, engine);
  if (!engine.skip.empty()) return;
  InlineStoreService service(*FilledStore(static_cast<int>(state.range(0))).store);
  ResultsTable table(service);
  ResultOrder newest;
  newest.descending = true;
  for (auto _ : state) {
    state.PauseTiming();
    table.Show({}, newest);  // the pages kept let go
    state.ResumeTiming();
    if (table.Row(500000) != nullptr || !DrawnRows(table, 500000)) state.SkipWithError(table.Status().c_str());
  }
}
BENCHMARK(BM_WindowFarPage1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
