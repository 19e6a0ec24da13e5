// The results store's suite, the same cases on SQLite and on a real PostgreSQL server:
// records written once however often they are sent, queries, charts and the electrode's
// history, a store that goes away in the middle of a send, two writers at once, a schema
// of a newer program, names that look like SQL, and a store of a million results.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/sha256.h"
#include "million_results.h"
#include "qc/electrode_health.h"
#include "results/control_chart.h"
#include "results/schema.h"
#include "results/sequence_record.h"
#include "results/store_queue.h"
#include "sequence_folder.h"
#include "store/open_store.h"
#include "store_rig.h"

namespace marvane {
namespace {

using test::DailyRows;
using test::StoreRig;

class ResultsStoreTest : public StoreRig {
 protected:
  RecordContext Context(int day) const { return test::DayContext(clock.now, day); }
  // A measured folder, its record made as the runner makes it.
  SequenceRecord Record(const std::string& name, int day, double checkFactor = 1.0, double slope = 59.16,
                        const std::vector<std::string>& samples = {"River-7"}) {
    return test::DailyRecord(folder.path() / name, Context(day), checkFactor, slope, samples);
  }
  std::vector<StoredResult> All(ResultsStore& store, const ResultFilter& filter = {}, ResultOrder order = {}) {
    auto answer = store.Results(filter, order, 0, 1000000);
    EXPECT_TRUE(answer) << answer.outcome.error;
    return answer.value;
  }
};

TEST_P(ResultsStoreTest, WritesASequenceOnceHoweverOftenItIsSent) {
  auto store = Open();
  ASSERT_TRUE(store);
  const SequenceRecord record = Record("monday", 0);
  ASSERT_EQ(store->WriteSequence(record).status, WriteStatus::Written);
  EXPECT_EQ(store->WriteSequence(record).status, WriteStatus::AlreadyStored);
  // The same folder made into a record again, as a second sending does, has the same key.
  const SequenceRecord again = BuildSequenceRecord(folder.path() / "monday", Context(0)).record;
  EXPECT_EQ(again.key, record.key);
  EXPECT_EQ(store->WriteSequence(again).status, WriteStatus::AlreadyStored);

  const std::vector<StoredResult> rows = All(*store);
  ASSERT_EQ(rows.size(), record.results.size());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sequences"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM runs"), static_cast<std::int64_t>(record.runs.size()));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM checks"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM calibrations"), 1);
  const StoredResult& check = rows[4];
  EXPECT_EQ(check.record.result.name, "Check 1e-4");
  EXPECT_EQ(check.record.result.role, CalibrationRole::Check);
  EXPECT_DOUBLE_EQ(check.record.knownConcentration, 1e-4);
  EXPECT_NEAR(check.record.result.recoveryPercent, 100, 1);
  EXPECT_EQ(check.sequence, "monday");
  EXPECT_EQ(check.instrument, "fia-1");
  EXPECT_EQ(check.runFile, "05-Check 1e-4.wvd");
  EXPECT_EQ(check.time, Context(0).ended);
  // The carrier's blank is measured where the standards' peaks stand: no concentration,
  // nothing to flag.
  EXPECT_EQ(rows[0].record.result.flags, "");
  EXPECT_TRUE(std::isnan(rows[0].record.result.concentration));
  // Each run is named with its file's digest.
  std::string digest;
  ASSERT_TRUE(Sha256OfFile(folder.path() / "monday" / "05-Check 1e-4.wvd", digest));
  EXPECT_EQ(record.runs[4].sha256, digest);
  EXPECT_EQ(record.method, "Nitrate");
  EXPECT_DOUBLE_EQ(record.period, Real48::Saturating(0.1).ToDouble());
}

TEST_P(ResultsStoreTest, AStoreThatGoesAwayMidSendKeepsTheQueueAndTakesItWhenItComesBack) {
  const std::vector<std::string> names = {"mon", "tue", "wed"};
  std::vector<QueueItem> items;
  for (std::size_t i = 0; i < names.size(); ++i) {
    Record(names[i], static_cast<int>(i));
    items.push_back(QueueItem{
        QueueItem::Kind::SequenceFolder, (folder.path() / names[i]).string(), Context(static_cast<int>(i)), {}});
  }
  const auto queueFile = folder.path() / "state" / kStoreQueueFile;
  // The second sequence's transaction is where the store goes: on PostgreSQL in the middle
  // of its inserts, on SQLite as it begins (another program holds the file).
  const int runsAfter = GetParam() == test::Engine::Postgres ? 6 : 0;
  const StoreOpener breaking = [&] {
    ConnectionOpen c = Connect();
    if (!c) return StoreOpenResult{nullptr, c.unreachable, false, c.error};
    return ResultsStore::Open(
        std::make_unique<test::InterruptingConnection>(std::move(c.connection), 3, runsAfter, [&] { GoAway(); }),
        clock);
  };
  const Delivery first = DeliverToStore(items, queueFile, breaking);
  EXPECT_EQ(first.report.written, 1);
  EXPECT_EQ(first.report.kept, 2);
  EXPECT_TRUE(first.report.unreachable);
  EXPECT_TRUE(first.message.starts_with("The results store does not answer: ")) << first.message;
  EXPECT_TRUE(first.message.ends_with("; the results are kept in the sequence folder and will be sent when it answers"))
      << first.message;
  StoreQueue queue;
  std::string note;
  {
    QueueFile file(queueFile);
    ASSERT_TRUE(file.Load(queue, note));
  }
  ASSERT_EQ(queue.items.size(), 2u);
  EXPECT_EQ(queue.items[0].path, items[1].path);
  EXPECT_FALSE(queue.items[0].lastError.empty());

  // While it is away, a send says so again and keeps everything.
  const StoreOpener plain = [&] {
    ConnectionOpen c = Connect();
    if (!c) return StoreOpenResult{nullptr, c.unreachable, false, c.error};
    return ResultsStore::Open(std::move(c.connection), clock);
  };
  if (GetParam() == test::Engine::Postgres) {
    const Delivery away = DeliverToStore({}, queueFile, plain);
    EXPECT_EQ(away.report.kept, 2);
    EXPECT_TRUE(away.message.starts_with("The results store does not answer: ")) << away.message;
  }

  ComeBack();
  const Delivery second = DeliverToStore({}, queueFile, plain);
  EXPECT_EQ(second.report.written, 2) << second.message;
  EXPECT_EQ(second.report.kept, 0);
  EXPECT_EQ(second.message, "");
  auto store = Open();
  ASSERT_TRUE(store);
  const std::size_t rows = DailyRows(1).size();
  EXPECT_EQ(All(*store).size(), 3 * rows);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sequences"), 3);
  // Everything again: the store holds it, nothing doubles.
  const Delivery third = DeliverToStore(items, queueFile, plain);
  EXPECT_EQ(third.report.alreadyStored, 3);
  EXPECT_EQ(All(*store).size(), 3 * rows);
}

TEST_P(ResultsStoreTest, TwoWritersAtOnceLoseNothingAndDoubleNothing) {
  ASSERT_TRUE(Open());  // the schema made once, as the first program to start makes it
  std::vector<SequenceRecord> records;
  for (int i = 0; i < 6; ++i) records.push_back(Record("run" + std::to_string(i), i));
  // The first writer sends 0..3, the second 2..5: two sequences both send.
  const auto write = [&](int from, int to, std::vector<WriteStatus>& statuses) {
    ConnectionOpen c = Connect(10000);
    ASSERT_TRUE(c) << c.error;
    StoreOpenResult opened = ResultsStore::Open(std::move(c.connection), clock);
    ASSERT_TRUE(opened) << opened.error;
    for (int round = 0; round < 3; ++round)
      for (int i = from; i <= to; ++i) {
        const StoreWrite w = opened.store->WriteSequence(records[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(w) << w.error;
        statuses.push_back(w.status);
      }
  };
  std::vector<WriteStatus> a, b;
  std::thread first(write, 0, 3, std::ref(a));
  std::thread second(write, 2, 5, std::ref(b));
  first.join();
  second.join();
  const auto written =
      std::count(a.begin(), a.end(), WriteStatus::Written) + std::count(b.begin(), b.end(), WriteStatus::Written);
  EXPECT_EQ(written, 6);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sequences"), 6);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM results"), static_cast<std::int64_t>(6 * records[0].results.size()));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM instruments"), 1);
}

TEST_P(ResultsStoreTest, ASchemaOfANewerProgramIsRefusedWithWordsAndNeverWritten) {
  {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->WriteSequence(Record("old", 0)));
  }
  const std::string newer = std::to_string(kStoreSchemaVersion + 1);
  Exec("UPDATE meta SET value = '" + newer + "' WHERE name = 'schema_version'");
  const std::int64_t before = Scalar("SELECT COUNT(*) FROM results");
  ConnectionOpen c = Connect();
  ASSERT_TRUE(c);
  const StoreOpenResult refused = ResultsStore::Open(std::move(c.connection), clock);
  EXPECT_FALSE(refused);
  EXPECT_TRUE(refused.newerSchema);
  EXPECT_FALSE(refused.unreachable);
  EXPECT_NE(refused.error.find("has schema version " + newer + ", made by a newer Marvane"), std::string::npos)
      << refused.error;
  EXPECT_NE(refused.error.find("does not write into it"), std::string::npos);
  // The queue keeps what it could not send, and the store is left as it was.
  const auto queueFile = folder.path() / "q" / kStoreQueueFile;
  const QueueItem item{QueueItem::Kind::SequenceFolder, (folder.path() / "old").string(), Context(0), {}};
  const Delivery delivery = DeliverToStore(std::span(&item, 1), queueFile, [&] {
    ConnectionOpen again = Connect();
    return ResultsStore::Open(std::move(again.connection), clock);
  });
  EXPECT_EQ(delivery.report.kept, 1);
  EXPECT_NE(delivery.message.find("made by a newer Marvane"), std::string::npos) << delivery.message;
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM results"), before);
  EXPECT_EQ(Scalar("SELECT CAST(value AS INTEGER) FROM meta WHERE name = 'schema_version'"), kStoreSchemaVersion + 1);

  Exec("UPDATE meta SET value = 'x' WHERE name = 'schema_version'");
  ConnectionOpen d = Connect();
  const StoreOpenResult garbled = ResultsStore::Open(std::move(d.connection), clock);
  EXPECT_FALSE(garbled);
  EXPECT_NE(garbled.error.find("not a number (x)"), std::string::npos) << garbled.error;
}

TEST_P(ResultsStoreTest, NamesWithQuotesAndSemicolonsAreTextNotSql) {
  auto store = Open();
  ASSERT_TRUE(store);
  const std::string evil = "O'Brien \"North\"; DROP TABLE results; --";
  const std::string wild = "50% a_b\\c";
  ASSERT_TRUE(store->WriteSequence(Record("it's; \"here\"", 0, 1.0, 59.16, {evil, wild, "plain"})));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM results"), static_cast<std::int64_t>(DailyRows(1).size() + 2));

  ResultFilter filter;
  filter.name = "drop TABLE results;";
  std::vector<StoredResult> found = All(*store, filter);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].record.result.name, evil);
  EXPECT_EQ(found[0].sequence, "it's; \"here\"");
  // LIKE's own signs in a name are taken as they stand.
  for (const std::string part : {"%", "_", "\\", "% a_b\\"}) {
    filter.name = part;
    found = All(*store, filter);
    ASSERT_EQ(found.size(), 1u) << part;
    EXPECT_EQ(found[0].record.result.name, wild);
  }
  filter = {};
  filter.instrument = "fia-1' OR '1'='1";
  EXPECT_TRUE(All(*store, filter).empty());
}

TEST_P(ResultsStoreTest, FiltersSortsAndPages) {
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->WriteSequence(Record("d0", 0, 1.0, 59.16, {"River-7", "Lake"})));
  ASSERT_TRUE(store->WriteSequence(Record("d1", 1, 1.3, 59.16, {"river-8"})));
  SequenceRecord other = Record("d2", 2);
  other.context.instrument.host = "fia-2";
  ASSERT_TRUE(store->WriteSequence(other));

  ResultFilter filter;
  filter.name = "RIVER";
  EXPECT_EQ(All(*store, filter).size(), 3u);
  filter = {};
  filter.fromUtc = Context(1).started.utc;
  filter.toUtc = Context(1).ended.utc;
  std::vector<StoredResult> day = All(*store, filter);
  ASSERT_EQ(day.size(), DailyRows(1).size());
  EXPECT_EQ(day[0].sequence, "d1");
  filter = {};
  filter.role = CalibrationRole::Check;
  EXPECT_EQ(All(*store, filter).size(), 3u);
  filter.flag = "recovery_fail";  // the check 30 % high on day 1
  ASSERT_EQ(All(*store, filter).size(), 1u);
  EXPECT_EQ(All(*store, filter)[0].sequence, "d1");
  filter = {};
  filter.flag = "recovery";  // a part of a flag is no flag
  EXPECT_TRUE(All(*store, filter).empty());
  filter = {};
  filter.instrument = "fia-2";
  EXPECT_EQ(All(*store, filter).size(), DailyRows(1).size());
  auto count = store->CountResults(filter);
  ASSERT_TRUE(count);
  EXPECT_EQ(count.value, static_cast<std::int64_t>(DailyRows(1).size()));

  // Sorted by name, descending, and paged: the pages make the whole list.
  const ResultOrder byName{ResultColumn::Name, true};
  const std::vector<StoredResult> all = All(*store, {}, byName);
  ASSERT_EQ(all.size(), 3 * DailyRows(1).size() + 1);
  for (std::size_t i = 1; i < all.size(); ++i)
    EXPECT_GE(FoldedName(all[i - 1].record.result.name), FoldedName(all[i].record.result.name));
  std::vector<std::string> paged;
  for (std::int64_t offset = 0;; offset += 4) {
    auto page = store->Results({}, byName, offset, 4);
    ASSERT_TRUE(page);
    for (const StoredResult& r : page.value) paged.push_back(r.sequence + "/" + std::to_string(r.record.row));
    if (page.value.size() < 4) break;
  }
  std::vector<std::string> whole;
  for (const StoredResult& r : all) whole.push_back(r.sequence + "/" + std::to_string(r.record.row));
  EXPECT_EQ(paged, whole);
}

TEST_P(ResultsStoreTest, ChecksMakeAChartWhoseLimitsTheLabCanSet) {
  auto store = Open();
  ASSERT_TRUE(store);
  const double factors[] = {1.0, 1.02, 0.98, 1.08};
  for (int day = 0; day < 4; ++day)
    ASSERT_TRUE(store->WriteSequence(Record("day" + std::to_string(day), day, factors[day])));
  auto charts = store->CheckCharts();
  ASSERT_TRUE(charts);
  ASSERT_EQ(charts.value.size(), 1u);
  EXPECT_EQ(charts.value[0].name, "Check 1e-4");
  EXPECT_EQ(charts.value[0].points, 4);
  auto series = store->CheckSeries("Check 1e-4", 1e-4);
  ASSERT_TRUE(series);
  ASSERT_EQ(series.value.size(), 4u);
  for (int day = 0; day < 4; ++day) {
    EXPECT_EQ(series.value[day].sequence, "day" + std::to_string(day));
    EXPECT_NEAR(series.value[day].recoveryPercent, 100 * factors[day], 1.0);
    if (day > 0) {
      EXPECT_NE(series.value[day].run, series.value[day - 1].run);
    }
  }
  EXPECT_TRUE(store->CheckSeries("Check 1e-4", 1e-3).value.empty());

  auto none = store->ChartLimits("Check 1e-4", 1e-4);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none.value);
  ASSERT_TRUE(store->SaveChartLimits("Check 1e-4", 1e-4, 100.0, 2.0));
  ASSERT_TRUE(store->SaveChartLimits("Check 1e-4", 1e-4, 99.5, 1.5));
  EXPECT_FALSE(store->SaveChartLimits("Check 1e-4", 1e-4, 99.5, 0));
  auto set = store->ChartLimits("Check 1e-4", 1e-4);
  ASSERT_TRUE(set);
  ASSERT_TRUE(set.value);
  EXPECT_DOUBLE_EQ(set.value->centre, 99.5);
  EXPECT_DOUBLE_EQ(set.value->sd, 1.5);

  // The chart as the tool and the window draw it: the lab's limits, and the last check
  // (8 % high, over 5 s) rejected by 1-3s.
  const ControlChart chart = BuildControlChart(*store, "Check 1e-4", 1e-4);
  ASSERT_TRUE(chart.ok) << chart.error;
  EXPECT_TRUE(chart.limits.set);
  EXPECT_DOUBLE_EQ(chart.limits.centre, 99.5);
  ASSERT_EQ(chart.points.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(chart.verdicts.Rejected(i)) << i;
  EXPECT_TRUE(chart.verdicts.Rejected(3));
  EXPECT_EQ(WestgardVerdictText(chart.verdicts, 3), "1-2s, 1-3s");
  const ControlChart missing = BuildControlChart(*store, "Check 1e-4", 1e-3);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "The results store holds no check standard Check 1e-4 at 0.001.");
}

// A concentration kept as two doubles a hair apart (typed as 1e-4 and as 0.00010000000001)
// is one chart, its points in the order measured, as one kept alike.
TEST_P(ResultsStoreTest, AConcentrationTypedTwoWaysIsOneChartInTimeOrder) {
  auto store = Open();
  ASSERT_TRUE(store);
  for (int day = 0; day < 4; ++day) {
    SequenceRecord r = Record("t" + std::to_string(day), day, 1.0 + 0.01 * day);
    for (ResultRecord& rr : r.results)
      if (rr.result.role == CalibrationRole::Check && day % 2 == 1) rr.knownConcentration = 1e-4 * (1 + 1e-12);
    ASSERT_TRUE(store->WriteSequence(r));
  }
  for (double asked : {1e-4, 1e-4 * (1 + 1e-12)}) {
    auto series = store->CheckSeries("Check 1e-4", asked);
    ASSERT_TRUE(series) << series.outcome.error;
    ASSERT_EQ(series.value.size(), 4u);
    for (int day = 0; day < 4; ++day) EXPECT_EQ(series.value[day].sequence, "t" + std::to_string(day));
  }
  EXPECT_TRUE(store->CheckSeries("Check 1e-4", 1.001e-4).value.empty());
}

TEST_P(ResultsStoreTest, CalibrationsMakeTheElectrodesHistory) {
  auto store = Open();
  ASSERT_TRUE(store);
  // A week: the electrode's slope 1 % lower each day.
  for (int day = 0; day < 7; ++day)
    ASSERT_TRUE(store->WriteSequence(Record("w" + std::to_string(day), day, 1.0, 59.16 * (1 - 0.01 * day))));
  // A calibration saved from the calibration window, recorded once.
  const auto calibration = folder.path() / "w6" / kSequenceCalibrationName;
  RecordContext later = Context(8);
  RecordBuild<CalibrationFileRecord> saved = BuildCalibrationRecord(calibration, later);
  ASSERT_TRUE(saved) << saved.error;
  EXPECT_EQ(store->WriteCalibration(saved.record).status, WriteStatus::AlreadyStored);  // the sequence's own
  // One of the standards alone, saved from the calibration window: another calibration,
  // sent through the queue as the window sends it, once.
  CalibrationLoad load = LoadCalibration(folder.path() / "w0" / kSequenceCalibrationName);
  ASSERT_TRUE(load) << load.error;
  std::erase_if(load.calibration.entries,
                [](const CalibrationEntry& e) { return e.role != CalibrationRole::Standard; });
  const auto alone = folder.path() / "standards.cal";
  ASSERT_TRUE(SaveCalibration(alone, load.calibration));
  const QueueItem item{QueueItem::Kind::CalibrationFile, alone.string(), later, {}};
  const StoreOpener open = [&] { return ResultsStore::Open(Connect().connection, clock); };
  const auto queueFile = folder.path() / "q" / kStoreQueueFile;
  EXPECT_EQ(DeliverToStore(std::span(&item, 1), queueFile, open).report.written, 1);
  EXPECT_EQ(DeliverToStore(std::span(&item, 1), queueFile, open).report.alreadyStored, 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM calibrations WHERE sequence_id IS NULL"), 1);
  auto history = store->CalibrationHistory();
  ASSERT_TRUE(history);
  ASSERT_EQ(history.value.size(), 8u);
  EXPECT_EQ(history.value.back().time, later.ended);
  EXPECT_NEAR(history.value.back().slopePercent, 100, 0.5);
  history.value.pop_back();
  std::vector<double> slopes;
  for (const CalibrationPoint& p : history.value) {
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.instrument, "fia-1");
    EXPECT_NEAR(p.baselineMv, 2.0, 0.01);
    slopes.push_back(p.slopePercent);
  }
  EXPECT_NEAR(slopes[0], 100, 0.5);
  EXPECT_NEAR(slopes[6], 94, 0.5);
  const ElectrodeHealth health = AssessElectrode(slopes);
  ASSERT_EQ(health.warnings.size(), 2u);
  EXPECT_TRUE(health.warnings[0].starts_with("The electrode's slope is falling: the last calibration's slope is 94"))
      << health.warnings[0];
  EXPECT_TRUE(health.warnings[1].starts_with("The electrode's slope is falling: by 6.0 %")) << health.warnings[1];
  EXPECT_TRUE(store->CalibrationHistory("fia-9").value.empty());
}

// A million results, made in one transaction by the server itself, and the queries the
// results window and the charts ask of them.
TEST_P(ResultsStoreTest, AMillionResultsAnswerTheWindowsQueries) {
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->WriteSequence(Record("seed", 0)));
  const auto started = std::chrono::steady_clock::now();
  Exec(test::MillionResultsSql(2, false));
  const double fillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(fillSeconds, 120) << "the million rows took " << fillSeconds << " s";

  auto count = store->CountResults({});
  ASSERT_TRUE(count);
  EXPECT_EQ(count.value, 1000000 + static_cast<std::int64_t>(DailyRows(1).size()));
  ResultFilter filter;
  filter.name = "needle";
  std::vector<StoredResult> needles = All(*store, filter);
  ASSERT_EQ(needles.size(), 10u);
  EXPECT_EQ(needles[0].record.result.name, "Needle-7");
  filter = {};
  filter.fromUtc = test::kMillionStart + 500 * 3600;
  filter.toUtc = test::kMillionStart + 509 * 3600 + 3599;
  filter.role = CalibrationRole::Check;
  EXPECT_EQ(store->CountResults(filter).value, 1000);
  auto page = store->Results(filter, {ResultColumn::Name, false}, 100, 50);
  ASSERT_TRUE(page);
  EXPECT_EQ(page.value.size(), 50u);
  filter = {};
  filter.flag = "below_lod";
  EXPECT_EQ(store->CountResults(filter).value, (1000000 + 12) / 13);
  auto chart = store->CheckSeries("Bulk check", 1e-4);
  ASSERT_TRUE(chart);
  ASSERT_EQ(chart.value.size(), 100000u);
  EXPECT_TRUE(std::is_sorted(chart.value.begin(), chart.value.end(),
                             [](const CheckPoint& a, const CheckPoint& b) { return a.time.utc < b.time.utc; }));
}

// The shared store as docs/STORE.md sets it up: an owner that makes the tables, and the
// lab's roles that add and read results but cannot change or delete them.
class SharedStoreRoles : public ResultsStoreTest {
 protected:
  void As(const std::string& user, const std::string& sql) {
    ConnectionOpen c = OpenPostgresConnection(server_->Conninfo(user == "marvane" ? "postgres" : "results", user));
    ASSERT_TRUE(c) << c.error;
    const SqlOutcome done = c.connection->Execute(sql);
    ASSERT_TRUE(done) << user << ": " << done.error;
  }
  StoreOpenResult OpenAs(const std::string& user) {
    ConnectionOpen c = OpenPostgresConnection(server_->Conninfo("results", user));
    if (!c) return StoreOpenResult{nullptr, c.unreachable, false, c.error};
    return ResultsStore::Open(std::move(c.connection), clock);
  }
};

TEST_P(SharedStoreRoles, TheLabsRolesAddAndReadButCannotChangeOrDelete) {
  As("marvane",
     "CREATE ROLE marvane_owner LOGIN; CREATE ROLE marvane_lab NOLOGIN;"
     " CREATE ROLE fia1 LOGIN IN ROLE marvane_lab");
  As("marvane", "CREATE DATABASE results OWNER marvane_owner");
  As("marvane", "REVOKE ALL ON DATABASE results FROM PUBLIC; GRANT CONNECT ON DATABASE results TO marvane_lab");
  // Before the owner made the tables, an instrument's role cannot make them.
  EXPECT_FALSE(OpenAs("fia1"));
  ASSERT_TRUE(OpenAs("marvane_owner"));
  As("marvane_owner",
     "GRANT USAGE ON SCHEMA public TO marvane_lab;"
     " GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO marvane_lab;"
     " GRANT UPDATE ON chart_limits TO marvane_lab;"
     " GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO marvane_lab;"
     " ALTER DEFAULT PRIVILEGES FOR ROLE marvane_owner IN SCHEMA public GRANT SELECT, INSERT ON TABLES TO marvane_lab;"
     " ALTER DEFAULT PRIVILEGES FOR ROLE marvane_owner IN SCHEMA public GRANT USAGE ON SEQUENCES TO marvane_lab");
  StoreOpenResult lab = OpenAs("fia1");
  ASSERT_TRUE(lab) << lab.error;
  const SequenceRecord record = Record("shared", 0);
  EXPECT_EQ(lab.store->WriteSequence(record).status, WriteStatus::Written);
  EXPECT_EQ(lab.store->WriteSequence(record).status, WriteStatus::AlreadyStored);
  EXPECT_EQ(All(*lab.store).size(), record.results.size());
  EXPECT_TRUE(lab.store->SaveChartLimits("Check 1e-4", 1e-4, 100, 2));
  EXPECT_TRUE(lab.store->SaveChartLimits("Check 1e-4", 1e-4, 100, 1.5));
  for (const char* change : {"DELETE FROM results", "UPDATE results SET flags = ''", "DELETE FROM sequences",
                             "UPDATE calibrations SET slope = 0"}) {
    const SqlOutcome refused = lab.store->Connection().Execute(change);
    EXPECT_FALSE(refused) << change;
    EXPECT_NE(refused.error.find("permission denied"), std::string::npos) << refused.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedStoreRoles, ::testing::Values(test::Engine::Postgres), test::EngineName);

INSTANTIATE_TEST_SUITE_P(Engines, ResultsStoreTest, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineName);

}  // namespace
}  // namespace marvane
