// The results window's logic over a real store, on SQLite and on a PostgreSQL server of
// the test's own: a week of sequences found by name, role, date, flag and instrument; the
// table's pages of a million results; a row's run opened; the table exported and printed;
// the check standard's chart with the lab's limits and the qc_reject flag it gives; the
// electrode's falling slope; a store that does not answer. The store's thread is the
// test's (FakeStoreService), so that the test decides when answers come; the last cases
// run the real StoreThread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "app/measure_controller.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_store_service.h"
#include "fake_window.h"
#include "million_results.h"
#include "recording_device.h"
#include "results/control_chart.h"
#include "results/judged_results.h"
#include "results_window/results_window_logic.h"
#include "results_window/store_thread.h"
#include "sequence_folder.h"
#include "store/open_store.h"
#include "store_rig.h"
#include "tool_test_support.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using test::StoreRig;

// What the window's view was told.
class RecordingView : public ResultsWindowView {
 public:
  void TableReset() override { ++resets; }
  void RowsArrived(std::int64_t first, std::int64_t last) override { arrived.emplace_back(first, last); }
  void StatusChanged() override { ++statuses; }
  void ListsChanged() override { ++lists; }
  void ChartChanged() override { ++charts; }
  void ElectrodeChanged() override { ++electrodes; }
  void RecordChanged() override { ++records; }
  int resets = 0, statuses = 0, lists = 0, charts = 0, electrodes = 0, records = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> arrived;
};

// The recoveries of the week's check standard, %: the last day's 15 % high.
constexpr double kCheckFactors[] = {1.0, 1.01, 0.99, 1.0, 1.02, 0.985, 1.15};

class ResultsWindowTest : public StoreRig {
 protected:
  ResultsWindowTest() : ports(host.ports()), ws(folder.path()), window(ws, ports, service) {
    window.SetView(&view);
    window.SetRunOpener([this](const std::filesystem::path& file) {
      opened.push_back(file);
      return openAnswer;
    });
    window.SetPrinter([this](const ResultsPrintRequest& request) { printed.push_back(request); });
  }
  void SetUp() override {
    StoreRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    store = Open();
    ASSERT_TRUE(store);
  }

  // Seven days, the electrode's slope 1 % lower each day, the fifth day on another
  // instrument; each day River-7 and a lake of its own.
  void FillWeek() {
    for (int day = 0; day < 7; ++day) {
      const SequenceRecord r = test::DailyRecord(
          folder.path() / ("day" + std::to_string(day)), test::DayContext(clock.now, day, day == 4 ? "fia-2" : "fia-1"),
          kCheckFactors[day], 59.16 * (1 - 0.01 * day), {"River-7", "Lake-" + std::to_string(day)});
      ASSERT_TRUE(store->WriteSequence(r));
    }
  }
  static constexpr std::int64_t kRowsADay = 7;  // carrier, three standards, check, two samples

  void Answer() { service.RunAll(*store); }
  // Every row of the table as its sample names, fetching pages as the view would.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (std::int64_t row = 0; row < window.table().RowCount(); ++row) {
      if (window.table().Row(row) == nullptr) Answer();
      const StoredResult* r = window.table().Row(row);
      names.push_back(r ? r->record.result.name : "(missing)");
    }
    return names;
  }
  bool Filter(const ResultsFilterFields& fields) {
    const bool taken = window.ApplyFilter(fields);
    Answer();
    return taken;
  }
  // The result ids the store's own chart rejects.
  std::set<std::int64_t> ChartRejected() {
    const ControlChart chart = BuildControlChart(*store, "Check 1e-4", 1e-4);
    std::set<std::int64_t> ids;
    for (std::size_t i = 0; i < chart.points.size(); ++i)
      if (chart.verdicts.Rejected(i)) ids.insert(chart.points[i].resultId);
    return ids;
  }
  std::set<std::int64_t> ShownRejected() {
    std::set<std::int64_t> ids;
    for (std::int64_t row = 0; row < window.table().RowCount(); ++row) {
      if (window.table().Row(row) == nullptr) Answer();
      const StoredResult* r = window.table().Row(row);
      if (r && window.table().Cell(row, kResultsFlags).find(kQcRejectFlag) != std::string::npos) ids.insert(r->id);
    }
    return ids;
  }

  test::FakeWindow host;
  WindowPorts ports;
  Workspace ws;
  test::FakeStoreService service;
  ResultsWindow window;
  RecordingView view;
  std::unique_ptr<ResultsStore> store;
  std::vector<std::filesystem::path> opened;
  bool openAnswer = true;
  std::vector<ResultsPrintRequest> printed;
};

// The window asks nothing until it is opened; then the week is there, newest first, and
// every sample is found by a part of its name in either case.
TEST_P(ResultsWindowTest, AWeekIsFoundByNameRoleDateFlagAndInstrument) {
  FillWeek();
  EXPECT_TRUE(service.works.empty());
  window.Refresh();
  EXPECT_EQ(window.Status(), "Reading the results store...");
  Answer();
  EXPECT_EQ(window.table().RowCount(), 7 * kRowsADay);
  EXPECT_EQ(window.Status(), "49 results");
  EXPECT_EQ(window.instruments(), (std::vector<std::string>{"fia-1", "fia-2"}));
  EXPECT_EQ(window.storeName(), store->Describe());
  EXPECT_GE(view.lists, 1);
  // Newest first: the last day's rows lead.
  EXPECT_EQ(window.table().Cell(0, kResultsSequence), "day6");
  EXPECT_EQ(window.table().Cell(0, kResultsTime), StoreTimeText(test::DayContext(clock.now, 6).ended));

  for (int day = 0; day < 7; ++day) {
    ASSERT_TRUE(Filter({"LAKE-" + std::to_string(day), "", "", "", "", ""}));
    EXPECT_EQ(Names(), std::vector<std::string>{"Lake-" + std::to_string(day)}) << day;
  }
  ASSERT_TRUE(Filter({"river", "sample", "", "", "", ""}));
  EXPECT_EQ(Names(), std::vector<std::string>(7, "River-7"));
  ASSERT_TRUE(Filter({"", "check", "", "", "", ""}));
  EXPECT_EQ(window.table().RowCount(), 7);
  EXPECT_EQ(window.table().Cell(0, kResultsRole), "check");
  // The second and third day in the lab's time.
  const std::string second = StoreTimeText(test::DayContext(clock.now, 1).ended).substr(0, 10);
  const std::string third = StoreTimeText(test::DayContext(clock.now, 2).ended).substr(0, 10);
  ASSERT_TRUE(Filter({"", "", second, third, "", ""}));
  EXPECT_EQ(window.table().RowCount(), 2 * kRowsADay);
  ASSERT_TRUE(Filter({"", "", "", "", "", "fia-2"}));
  EXPECT_EQ(window.table().RowCount(), kRowsADay);
  EXPECT_EQ(window.table().Cell(0, kResultsInstrument), "fia-2");
  ASSERT_TRUE(Filter({"", "", "", "", "no_fit", ""}));
  EXPECT_EQ(window.Status(), "No results match.");
  // The concentration with its 95 % interval.
  ASSERT_TRUE(Filter({"lake-3", "", "", "", "", ""}));
  const StoredResult* lake = window.table().Row(0);
  ASSERT_NE(lake, nullptr);
  EXPECT_EQ(window.table().Cell(0, kResultsConcentration),
            ConcentrationText(lake->record.result.concentration) + " (" +
                IntervalText(lake->record.result.low, lake->record.result.high) + ")");
}

// A field that does not read is refused with its name, and the table stays as it was.
TEST_P(ResultsWindowTest, AFilterThatDoesNotReadChangesNothing) {
  FillWeek();
  window.Refresh();
  Answer();
  ASSERT_TRUE(Filter({"lake", "", "", "", "", ""}));
  const ResultFilter before = window.table().filter();
  const struct {
    ResultsFilterFields fields;
    std::string told;
  } cases[] = {
      {{"", "solvent", "", "", "", ""}, "The role must be blank, standard, check or sample, not 'solvent'."},
      {{"", "", "monday", "", "", ""},
       "From: 'monday' is not a date as 2027-01-03 or a time as 2027-01-03T17:27:41+01:00."},
      {{"", "", "", "2027-13-01", "", ""},
       "To: '2027-13-01' is not a date as 2027-01-03 or a time as 2027-01-03T17:27:41+01:00."},
      {{"", "", "2027-01-05", "2027-01-02", "", ""}, "From 2027-01-05 is after To 2027-01-02."},
      {{"", "", "", "", "below_lod;no_fit", ""},
       "The flag is one word, as below_lod or qc_reject, not 'below_lod;no_fit'."},
  };
  for (const auto& c : cases) {
    host.boxes.clear();
    EXPECT_FALSE(window.ApplyFilter(c.fields)) << c.told;
    ASSERT_EQ(host.boxes.size(), 1u) << c.told;
    EXPECT_EQ(host.boxes[0].text, c.told + "\nThe table stays as it was.");
    EXPECT_EQ(host.boxes[0].caption, kResultsCaption);
    EXPECT_TRUE(service.works.empty()) << c.told;
    EXPECT_EQ(window.table().filter().name, before.name);
    EXPECT_EQ(window.fields().name, "lake");
  }
  EXPECT_EQ(window.table().RowCount(), 7);
}

// The check standard's chart: its limits from the week's results, then the lab's; a
// check that breaks a rejecting rule carries qc_reject in the table, and the flag filter
// finds exactly those. The verdicts are the chart's own (BuildControlChart).
TEST_P(ResultsWindowTest, TheChartsVerdictsFlagTheTableAndTheLabsLimitsChangeThem) {
  FillWeek();
  window.Refresh();
  Answer();
  ASSERT_EQ(window.charts().size(), 1u);
  EXPECT_EQ(ResultsWindow::ChartName(window.charts()[0]), "Check 1e-4 at 1e-04 (7 results)");
  window.ShowChart(0);
  EXPECT_EQ(window.chart().error, "Reading the chart of Check 1e-4...");
  Answer();
  ASSERT_TRUE(window.chart().ok) << window.chart().error;
  EXPECT_FALSE(window.chart().limits.set);
  EXPECT_EQ(window.chart().limits.from, 7u);
  EXPECT_EQ(window.chart().points.size(), 7u);
  EXPECT_EQ(ShownRejected(), ChartRejected());

  // Limits that do not read are refused and nothing is sent.
  host.boxes.clear();
  EXPECT_FALSE(window.SaveLimits("100,5", "1"));
  EXPECT_FALSE(window.SaveLimits("100", "0"));
  EXPECT_FALSE(window.SaveLimits("100", "-"));
  ASSERT_EQ(host.boxes.size(), 3u);
  EXPECT_EQ(host.boxes[0].text,
            "The centre: '100,5' is not a number (\"100,5\" has a decimal comma: numbers are written with a point, as "
            "100.5). Nothing is saved.");
  EXPECT_EQ(host.boxes[1].text, "s: '0' is not above 0. Nothing is saved.");
  EXPECT_TRUE(service.works.empty());

  // The lab's limits: centre 100, s 2; the last day's check (15 % high) is over 3 s.
  ASSERT_TRUE(window.SaveLimits(" 100 ", "2"));
  Answer();
  EXPECT_TRUE(window.chart().ok);
  EXPECT_TRUE(window.chart().limits.set);
  EXPECT_DOUBLE_EQ(window.chart().limits.sd, 2);
  EXPECT_EQ(window.Status(), "The limits of Check 1e-4 are saved in the results store.");
  const std::set<std::int64_t> rejected = ChartRejected();
  ASSERT_FALSE(rejected.empty());
  EXPECT_EQ(ShownRejected(), rejected);
  ASSERT_TRUE(Filter({"", "", "", "", "qc_reject", ""}));
  std::set<std::int64_t> found;
  for (std::int64_t row = 0; row < window.table().RowCount(); ++row) found.insert(window.table().Row(row)->id);
  EXPECT_EQ(found, rejected);
  EXPECT_EQ(window.table().Cell(0, kResultsSequence), "day6");
  EXPECT_NE(window.table().Cell(0, kResultsFlags).find("qc_reject"), std::string::npos);
  // The rule is named on the chart's list under it.
  const std::vector<std::string> lines = window.ChartLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.back().find("1-3s"), std::string::npos) << lines.back();
  EXPECT_TRUE(lines.back().ends_with(", reject")) << lines.back();

  // A chart that comes before it in the list: the one chosen stays chosen.
  SequenceRecord other = test::DailyRecord(folder.path() / "other", test::DayContext(clock.now, 8));
  for (ResultRecord& rr : other.results)
    if (rr.result.role == CalibrationRole::Check) rr.result.name = "Aqua check";
  ASSERT_TRUE(store->WriteSequence(other));
  window.Refresh();
  Answer();
  ASSERT_EQ(window.charts().size(), 2u);
  EXPECT_EQ(window.charts()[0].name, "Aqua check");
  EXPECT_EQ(window.chartIndex(), std::optional<std::size_t>(1));
  EXPECT_EQ(window.chart().name, "Check 1e-4");
  EXPECT_TRUE(window.chart().limits.set);
}

// The electrode's history: seven calibrations, the slope 1 % lower each day, warned.
TEST_P(ResultsWindowTest, TheElectrodesFallingSlopeIsWarned) {
  FillWeek();
  window.Refresh();
  Answer();
  EXPECT_FALSE(window.ShowElectrode("", "9,5"));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find("decimal comma"), std::string::npos) << host.boxes[0].text;
  EXPECT_TRUE(service.works.empty());
  ASSERT_TRUE(window.ShowElectrode("", "95"));
  Answer();
  ASSERT_TRUE(window.electrode().ok) << window.electrode().error;
  EXPECT_EQ(window.electrode().calibrations.size(), 7u);
  const std::vector<std::string> lines = window.ElectrodeLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[2].starts_with("The electrode's slope is falling: the last calibration's slope is 94")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("The electrode's slope is falling: by 6.0 %")) << lines[3];
  // One instrument alone: fia-2 calibrated once.
  ASSERT_TRUE(window.ShowElectrode("fia-2", "95"));
  Answer();
  EXPECT_EQ(window.electrode().calibrations.size(), 1u);
  EXPECT_EQ(window.electrodeInstrument(), "fia-2");
}

// A row's run opens in the main window; the filtered table is exported as CSV through the
// atomic writer and printed with its heading.
TEST_P(ResultsWindowTest, ARowOpensItsRunAndTheFilteredTableIsExportedAndPrinted) {
  FillWeek();
  // A sequence whose name a spreadsheet would take for a formula.
  ASSERT_TRUE(store->WriteSequence(
      test::DailyRecord(folder.path() / "=SUM(A1)", test::DayContext(clock.now, 7), 1.0, 59.16, {"-River-8"})));
  window.Refresh();
  Answer();
  ASSERT_TRUE(Filter({"river", "sample", "", "", "", ""}));
  ASSERT_EQ(window.table().RowCount(), 8);
  EXPECT_TRUE(window.OpenRun(1));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], folder.path() / "day6" / "06-River-7.wvd");
  EXPECT_TRUE(std::filesystem::exists(opened[0]));
  openAnswer = false;  // the operator kept the unsaved run
  EXPECT_FALSE(window.OpenRun(0));

  const auto csv = folder.path() / "out" / "river.csv";
  std::filesystem::create_directory(csv.parent_path());
  host.fileChoices.push_back(FileChoice{csv, 1});
  window.ExportCsv();
  ASSERT_EQ(host.fileRequests.size(), 1u);
  EXPECT_EQ(host.fileRequests[0].defaultExtension, "csv");
  EXPECT_TRUE(host.fileRequests[0].confirmOverwrite);
  EXPECT_EQ(window.Status(), "Writing river.csv...");
  Answer();
  EXPECT_EQ(window.Status(), "8 results written to " + csv.string());
  std::string expected = ListedResultsCsvHeader();
  JudgedResults judged;
  for (const StoredResult& r : judged.Results(*store, window.table().filter(), window.table().order(), 0, 100).value)
    expected += ListedResultCsvRecord(r);
  EXPECT_EQ(test::ReadText(csv), expected);
  EXPECT_TRUE(expected.starts_with(std::string(kResultsHeader) + ",sequence,instrument,time\r\n"));
  EXPECT_NE(expected.find("'-River-8,sample,"), std::string::npos);
  EXPECT_NE(expected.find(",'=SUM(A1),fia-1,"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(csv.parent_path()))
    EXPECT_EQ(entry.path(), csv);  // no temporary file left

  // A folder that is gone: told, nothing written.
  host.fileChoices.push_back(FileChoice{folder.path() / "gone" / "x.csv", 1});
  window.ExportCsv();
  Answer();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_TRUE(host.boxes[0].text.starts_with("The results were not exported to " +
                                             (folder.path() / "gone" / "x.csv").string() + ": "))
      << host.boxes[0].text;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "gone"));

  window.PrintTable();
  Answer();
  ASSERT_EQ(printed.size(), 1u);
  const ResultsPrintRequest& p = printed[0];
  EXPECT_EQ(p.title, "Results");
  EXPECT_TRUE(p.heading.starts_with("Results: name holds \"river\", role sample\nPrinted: ")) << p.heading;
  EXPECT_NE(p.heading.find("\nResults store: " + store->Describe() + "\n8 results\n"), std::string::npos) << p.heading;
  ASSERT_TRUE(p.table);
  const auto titles = ResultsColumnTitles();
  EXPECT_EQ(p.table->headings, std::vector<std::string>(titles.begin(), titles.end()));
  ASSERT_EQ(p.table->rows.size(), 8u);
  EXPECT_EQ(p.table->rows[0][kResultsSample], window.table().Cell(0, kResultsSample));
  EXPECT_EQ(p.table->rows[7][kResultsTime], window.table().Cell(7, kResultsTime));
}

// Sorting by a column, ascending first, the same column again the other way; the time
// starts newest first.
TEST_P(ResultsWindowTest, EveryColumnSortsBothWays) {
  FillWeek();
  window.Refresh();
  Answer();
  EXPECT_EQ(window.sortColumn(), kResultsTime);
  EXPECT_TRUE(window.sortDescending());
  window.SortBy(kResultsSample);
  Answer();
  EXPECT_FALSE(window.sortDescending());
  std::vector<std::string> names = Names();
  std::vector<std::string> folded;
  for (const std::string& n : names) folded.push_back(FoldedName(n));
  EXPECT_TRUE(std::is_sorted(folded.begin(), folded.end()));
  window.SortBy(kResultsSample);
  Answer();
  EXPECT_TRUE(window.sortDescending());
  EXPECT_EQ(window.table().Cell(0, kResultsSample), "Std 3");
  window.SortBy(kResultsInstrument);
  Answer();
  EXPECT_EQ(window.table().Cell(0, kResultsInstrument), "fia-1");
  window.SortBy(kResultsInstrument);
  Answer();
  EXPECT_EQ(window.table().Cell(0, kResultsInstrument), "fia-2");
  window.SortBy(kResultsTime);
  Answer();
  EXPECT_TRUE(window.sortDescending());
  EXPECT_EQ(window.table().Cell(0, kResultsSequence), "day6");
  window.SortBy(kResultsTime);
  Answer();
  EXPECT_FALSE(window.sortDescending());
  EXPECT_EQ(window.table().Cell(0, kResultsSequence), "day0");
}

// A million results: the count and the first page come in one question; a page further
// on is asked for when the view first shows a row of it, one question at a time, the
// latest wanted next; no more than kKeptPages pages are kept.
TEST_P(ResultsWindowTest, AMillionResultsComeAPageAtATime) {
  ASSERT_TRUE(store->WriteSequence(test::DailyRecord(folder.path() / "seed", test::DayContext(clock.now, 0))));
  Exec(test::MillionResultsSql(2, false));
  window.Refresh();
  Answer();
  const std::int64_t total = 1000000 + kRowsADay - 1;  // the seed has River-7 alone
  EXPECT_EQ(window.table().RowCount(), total);
  EXPECT_EQ(window.Status(), "1,000,006 results");
  EXPECT_NE(window.table().Row(0), nullptr);
  EXPECT_EQ(window.table().Row(ResultsTable::kPageRows), nullptr);
  EXPECT_EQ(service.works.size(), 1u);
  EXPECT_EQ(window.table().Row(500000), nullptr);
  EXPECT_EQ(window.table().Row(999999), nullptr);
  EXPECT_EQ(window.table().Cell(999999, kResultsSample), "...");
  EXPECT_EQ(service.works.size(), 1u);  // one question out, the latest wanted waits
  Answer();
  EXPECT_NE(window.table().Row(ResultsTable::kPageRows), nullptr);
  EXPECT_NE(window.table().Row(999999), nullptr);
  EXPECT_EQ(window.table().Row(500000), nullptr);  // passed over, asked again now
  Answer();
  ASSERT_NE(window.table().Row(500000), nullptr);
  // The oldest first, newest first reversed: row k from the top is row total-1-k from the bottom.
  const StoredResult newest = *window.table().Row(0);
  window.SortBy(kResultsTime);
  Answer();
  EXPECT_EQ(window.table().Row(total - 1), nullptr);
  Answer();
  ASSERT_NE(window.table().Row(total - 1), nullptr);
  EXPECT_EQ(window.table().Row(total - 1)->id, newest.id);
  EXPECT_EQ(view.arrived.back(), std::make_pair((total - 1) / 200 * 200, total - 1));
  // Thirty pages far apart, the first row's page among them first.
  for (std::int64_t k = 0; k < 30; ++k) {
    window.table().Row(k * 30000);
    Answer();
  }
  EXPECT_NE(window.table().Row(29 * 30000), nullptr);
  EXPECT_EQ(window.table().Row(0), nullptr);  // let go, asked again
  // The needles among them, by name.
  ASSERT_TRUE(Filter({"needle", "", "", "", "", ""}));
  EXPECT_EQ(window.table().RowCount(), 10);
  // A printout of more than kPrintAskRows is asked about first.
  ASSERT_TRUE(Filter({"", "", "", "", "", ""}));
  host.boxAnswers.push_back(IDNO);
  window.PrintTable();
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "The table holds 1,000,006 results. Print them all?");
  EXPECT_TRUE(service.works.empty());
  EXPECT_TRUE(printed.empty());
}

// An answer to a filter replaced since is dropped: the table shows the newer one.
TEST_P(ResultsWindowTest, AnAnswerToAnOlderFilterIsDropped) {
  FillWeek();
  window.Refresh();
  Answer();
  ASSERT_TRUE(window.ApplyFilter({"lake", "", "", "", "", ""}));
  ASSERT_TRUE(window.ApplyFilter({"river", "", "", "", "", ""}));
  ASSERT_EQ(service.works.size(), 2u);
  StoreReply older = service.RunOne(StoreAtHand{store.get(), {}});
  StoreReply newer = service.RunOne(StoreAtHand{store.get(), {}});
  newer.onWindow();
  older.onWindow();
  EXPECT_EQ(window.table().RowCount(), 7);
  EXPECT_EQ(window.table().Cell(0, kResultsSample), "River-7");
}

// A store that cannot be opened: every part of the window says so in the store's words,
// and asks no page more until the table is shown again.
TEST_P(ResultsWindowTest, AStoreThatCannotBeOpenedIsToldInItsWords) {
  window.Refresh();
  window.ShowChart(0);  // no chart is known yet: nothing asked
  ASSERT_TRUE(window.ShowElectrode("", "95"));
  service.FailAll(SqlOutcome{false, true, "connection to server on socket \"/x/.s.PGSQL.5432\" failed"});
  const std::string told =
      "The results store does not answer: connection to server on socket \"/x/.s.PGSQL.5432\" failed";
  EXPECT_EQ(window.Status(), told);
  EXPECT_EQ(window.table().RowCount(), 0);
  EXPECT_FALSE(window.electrode().ok);
  EXPECT_EQ(window.electrode().error, told);
  EXPECT_EQ(service.lost, 3);
  window.table().Row(0);
  EXPECT_TRUE(service.works.empty());
  // A store that keeps silent is told after kSlowStoreMs, and the window goes on.
  window.table().Reload();
  service.busyMs = kSlowStoreMs + 1500;
  window.Poll();
  EXPECT_EQ(window.Status(),
            "The results store has not answered for 3 s; the window goes on and shows the answer when it comes.");
  service.busyMs = 0;
  window.Poll();
  Answer();  // the store answers now, and holds nothing yet
  EXPECT_EQ(window.Status(), "No results match.");
}

// The real store thread over the rig's store: the window's questions answered on the
// window's thread in the order asked; a store that goes away is told in its words and
// opened afresh once it is back.
TEST_P(ResultsWindowTest, TheStoreThreadAnswersAndReopensAStoreThatCameBack) {
  FillWeek();
  std::mutex mutex;
  std::vector<std::function<void()>> answers;
  std::condition_variable came;
  std::atomic<int> opens{0};
  StoreLocation location;
  std::string error;
  ASSERT_TRUE(ParseStoreUrl(Url(), location, error)) << error;
  StoreThread thread(
      [&] {
        ++opens;
        return OpenResultsStore(location, clock);
      },
      [&](std::function<void()> answer) {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(answer));
        came.notify_all();
      });
  ResultsWindow real(ws, ports, thread);
  const auto deliver = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(came.wait_for(lock, std::chrono::seconds(30), [&] { return answers.size() >= count; }));
    std::vector<std::function<void()>> taken;
    taken.swap(answers);
    lock.unlock();
    for (auto& a : taken) a();
  };
  EXPECT_EQ(opens, 0);
  real.Refresh();  // the lists and the table: two answers
  deliver(2);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(real.table().RowCount(), 7 * kRowsADay);
  EXPECT_EQ(real.instruments().size(), 2u);

  // A reader of SQLite's WAL file is not kept out by another program's lock: only the
  // server can go away under a reader.
  if (GetParam() == test::Engine::Postgres) {
    GoAway();
    ASSERT_TRUE(real.ApplyFilter({"lake", "", "", "", "", ""}));
    deliver(1);
    EXPECT_TRUE(real.Status().starts_with("The results store does not answer: ")) << real.Status();
    ComeBack();
  }
  ASSERT_TRUE(real.ApplyFilter({"lake", "", "", "", "", ""}));
  deliver(1);
  EXPECT_EQ(real.table().RowCount(), 7);
  EXPECT_EQ(opens, GetParam() == test::Engine::Postgres ? 2 : 1);  // a lost connection made anew
  thread.Shutdown();
}

// Through the main window's logic: Work > Results..., then a row's run opened in the main
// window, as File > Open opens a data file, after the unsaved-data question.
TEST_P(ResultsWindowTest, ARowsRunOpensInTheMainWindow) {
  FillWeek();
  test::RecordingDevice device;
  test::FakeReadingLoops loops;
  loops.device = &device;
  test::FakeClock fakeClock;
  test::FakeWindow main;
  MeasureController controller(main.ports(), folder.path(), device, loops, fakeClock, folder.path() / "state", service);
  ASSERT_NE(controller.Construct().outcome, LoadOutcome::Failed);
  controller.OnSize(900, 600);
  controller.SetUp();
  controller.Command(CM_RESULTS);
  Answer();
  ResultsWindow& results = controller.results().window();
  ASSERT_TRUE(results.ApplyFilter({"lake-2", "", "", "", "", ""}));
  Answer();
  ASSERT_EQ(results.table().RowCount(), 1);
  ASSERT_TRUE(results.OpenRun(0));
  EXPECT_EQ(controller.workspace().document.dataPath, folder.path() / "day2" / "07-Lake-2.wvd");
  EXPECT_FALSE(controller.workspace().series.empty());
  EXPECT_EQ(main.caption, "Marvane - [07-Lake-2.wvd]");
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultsWindowTest, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineName);

}  // namespace
}  // namespace marvane
