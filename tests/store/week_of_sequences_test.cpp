// A week in the lab, as the program lives it: each day the program starts over the
// simulated line (the electrode's slope set 1 % lower than the day before in rtqdev.ini,
// the last day's check solution 15 % strong), measures the day's sequence through the
// main window's logic on a fake clock, and its results go through the courier to the
// store, whose time is the day's. At the end the results window finds every sample by
// name, the check standard's chart under the lab's limits rejects the last day's check,
// and the electrode's falling slope is warned; on SQLite and on PostgreSQL. The same
// window logic tells a store that does not answer once, tries it again later and says
// when it answers again.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/measure_controller.h"
#include "calibration_window/calibration_part.h"
#include "drivers/simulated/simulated_device.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_store_service.h"
#include "fake_window.h"
#include "fast_line.h"
#include "kill_trials.h"
#include "results_window/results_window_logic.h"
#include "sequence_window/sequence_window_logic.h"
#include "store/open_store.h"
#include "store_link/store_courier.h"
#include "store_rig.h"
#include "workspace/commands.h"
#include "workspace/dialogs.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

constexpr int kDays = 7;
constexpr double kNernst = 59.16;  // mV a decade at 25 degrees Celsius, a charge of 1
constexpr std::int64_t kDaySeconds = 86400;

class WeekOfSequencesTest : public test::StoreRig {
 protected:
  void SetUp() override {
    StoreRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(work());
    fs::create_directories(claims());
    fs::permissions(claims(), fs::perms::owner_all);
    Settings settings;
    test::UseQuickMethod(settings);
    ASSERT_TRUE(WriteSettings(work(), settings));
  }
  fs::path work() const { return folder.path() / "work"; }
  fs::path claims() const { return folder.path() / "claims"; }
  fs::path state() const { return folder.path() / "state"; }

  StoreOpener Opener() {
    StoreLocation location;
    std::string error;
    EXPECT_TRUE(ParseStoreUrl(Url(), location, error)) << error;
    return StoreOpenerFor(location, clock);
  }

  // The line of that day: the electrode 1 % older each day; the check's solution as
  // checkFactor times its concentration.
  void WriteLine(int day, double checkFactor) {
    std::string tray = test::kTray;
    const std::string check = "5 = 1e-4\n";
    tray.replace(tray.find(check), check.size(), "5 = " + std::to_string(1e-4 * checkFactor) + "\n");
    std::ofstream(work() / "rtqdev.ini", std::ios::trunc)
        << test::kQuickLine << "slope = " << kNernst * (1 - 0.01 * day) << "\n"
        << tray;
  }

  // The day's start of the program: a window over the line, its results to the store
  // through a courier of this start's own.
  struct Start {
    Start(WeekOfSequencesTest& t, StoreOpener opener)
        : device(t.work(), SimulatedDeviceOptions{&clock, t.claims(), {}, 5}),
          courier(StoreQueuePath(t.state()), std::move(opener)),
          controller(window.ports(), t.work(), device, loops, clock, t.state(), service) {
      loops.device = &device;
      EXPECT_NE(controller.Construct().outcome, LoadOutcome::Failed);
      controller.SetStore(&courier, "", t.clock);
      controller.OnSize(900, 600);
      controller.SetUp();
    }
    // Measures the sequence file in the sequence window to its end; true when it was.
    bool Measure(const fs::path& file) {
      bool measured = false;
      window.dialogScripts[dialogs::kSequenceWindow.dialog].push_back([&](DialogFields& fields) {
        SequenceWindow& w = static_cast<SequenceWindowFields&>(fields).window;
        window.fileChoices.push_back(FileChoice{file, 1});
        if (!w.Open()) return false;
        w.Run();
        for (int step = 0; step < 200000 && w.runner().active(); ++step) {
          const double now = clock.NowMs();
          clock.Set(window.timerMs > 0 ? window.NextDeadline(now) : now + 100.0);
          if (window.timerMs > 0) controller.OnTimer(window.DueTick(clock));
          while (!loops.loops.empty()) loops.Read(device, clock);
          w.Poll();
        }
        measured = w.runner().results().has_value();
        return true;
      });
      controller.Command(CM_SEQUENCE);
      return measured;
    }
    test::FakeClock clock{0.0};
    test::FakeWindow window;
    test::FakeReadingLoops loops;
    test::FakeStoreService service;
    SimulatedDevice device;
    StoreCourier courier;
    MeasureController controller;
  };

  // The boxes the results store's part showed.
  static std::vector<std::string> StoreBoxes(const test::FakeWindow& window) {
    std::vector<std::string> texts;
    for (const auto& box : window.boxes)
      if (box.caption == kStoreCaption) texts.push_back(box.text);
    return texts;
  }
};

TEST_P(WeekOfSequencesTest, AWeekOfSequencesFillsTheStoreItsChartsAndTheElectrodesHistory) {
  const test::SetClock monday = clock;
  std::unique_ptr<Start> last;
  for (int day = 0; day < kDays; ++day) {
    SCOPED_TRACE("day " + std::to_string(day + 1));
    clock.now.utc = monday.now.utc + day * kDaySeconds;
    WriteLine(day, day == kDays - 1 ? 1.15 : 1.0);
    const fs::path file = work() / ("day" + std::to_string(day + 1) + ".csv");
    std::ofstream(file, std::ios::binary) << test::kTraySequenceCsv;
    auto start = std::make_unique<Start>(*this, Opener());
    ASSERT_TRUE(start->Measure(file));
    start->courier.Finish();
    start->controller.CheckDevice();
    // Sent without a word: nothing is told when everything went in.
    EXPECT_EQ(StoreBoxes(start->window), std::vector<std::string>{});
    last = std::move(start);
  }
  std::unique_ptr<ResultsStore> store = Open();
  ASSERT_TRUE(store);
  StoreQueue queue;
  std::string note;
  ASSERT_TRUE(QueueFile(StoreQueuePath(state())).Load(queue, note));
  EXPECT_TRUE(queue.items.empty());

  // The last day's results window over the store.
  ResultsWindow& results = last->controller.results().window();
  auto answer = [&] { last->service.RunAll(*store); };
  auto names = [&] {
    std::vector<std::string> found;
    for (std::int64_t row = 0; row < results.table().RowCount(); ++row) {
      if (results.table().Row(row) == nullptr) answer();
      const StoredResult* r = results.table().Row(row);
      found.push_back(r ? r->record.result.name + " " + r->sequence : "(missing)");
    }
    return found;
  };
  results.Refresh();
  answer();
  EXPECT_EQ(results.table().RowCount(), kDays * 7);
  for (const std::string sample : {"River, upstream", "Well"}) {
    ASSERT_TRUE(results.ApplyFilter({sample, "sample", "", "", "", ""}));
    answer();
    std::vector<std::string> expected;
    for (int day = kDays; day >= 1; --day) expected.push_back(sample + std::string(" day") + std::to_string(day));
    EXPECT_EQ(names(), expected) << sample;
  }

  // The check's chart under the lab's limits: the last day's check, 15 % high, breaks 1-3s.
  ASSERT_EQ(results.charts().size(), 1u);
  EXPECT_EQ(ResultsWindow::ChartName(results.charts()[0]), "Check at 1e-04 (7 results)");
  results.ShowChart(0);
  answer();
  ASSERT_TRUE(results.SaveLimits("100", "2"));
  answer();
  ASSERT_TRUE(results.chart().ok) << results.chart().error;
  EXPECT_TRUE(results.chart().limits.set);
  ASSERT_EQ(results.chart().points.size(), 7u);
  for (std::size_t i = 0; i + 1 < results.chart().points.size(); ++i)
    EXPECT_NEAR(results.chart().points[i].recoveryPercent, 100, 4) << i;
  EXPECT_NEAR(results.chart().points.back().recoveryPercent, 115, 4);
  EXPECT_TRUE(results.chart().verdicts.Rejected(6));
  const std::vector<std::string> chartLines = results.ChartLines();
  ASSERT_FALSE(chartLines.empty());
  EXPECT_NE(chartLines.back().find("1-3s"), std::string::npos) << chartLines.back();
  ASSERT_TRUE(results.ApplyFilter({"", "", "", "", "qc_reject", ""}));
  answer();
  EXPECT_EQ(names(), std::vector<std::string>{"Check day7"});

  // The electrode: seven calibrations, 100 % of Nernst's slope down to 94 %.
  ASSERT_TRUE(results.ShowElectrode("", "95"));
  answer();
  ASSERT_TRUE(results.electrode().ok) << results.electrode().error;
  ASSERT_EQ(results.electrode().calibrations.size(), 7u);
  for (int day = 0; day < kDays; ++day)
    EXPECT_NEAR(results.electrode().calibrations[day].slopePercent, 100 - day, 0.5) << day;
  const std::vector<std::string> lines = results.ElectrodeLines();
  int warnings = 0;
  for (const std::string& line : lines) warnings += line.starts_with("The electrode's slope is falling: ");
  EXPECT_EQ(warnings, 2) << ::testing::PrintToString(lines);
}

// A store that does not answer is told once, however often it is tried; the queue keeps
// the results and the part tries again after its while; the store's answer is told, and
// the operator's own sending says what it did.
TEST_P(WeekOfSequencesTest, AStoreThatDoesNotAnswerIsToldOnceAndTriedAgainUntilItAnswers) {
  WriteLine(0, 1.0);
  bool away = true;
  StoreOpener real = Opener();
  Start start(*this, [&]() -> StoreOpenResult {
    if (!away) return real();
    StoreOpenResult out;
    out.unreachable = true;
    out.error = "connection to server refused";
    return out;
  });
  std::ofstream(work() / "day.csv", std::ios::binary) << test::kTraySequenceCsv;
  ASSERT_TRUE(start.Measure(work() / "day.csv"));
  start.courier.Finish();
  start.controller.CheckDevice();
  const std::string fault = StoreNoAnswerMessage("connection to server refused");
  EXPECT_EQ(StoreBoxes(start.window), std::vector<std::string>{fault});

  // Not yet tried again; then tried, and still silent: not told again.
  start.clock.Set(start.clock.NowMs() + StorePart::kRetryMs / 2);
  start.controller.CheckDevice();
  EXPECT_FALSE(start.courier.Busy());
  start.clock.Set(start.clock.NowMs() + StorePart::kRetryMs);
  start.controller.CheckDevice();
  start.courier.Finish();
  start.controller.CheckDevice();
  EXPECT_EQ(StoreBoxes(start.window).size(), 1u);

  // It answers: the next try sends the sequence and says so.
  away = false;
  start.clock.Set(start.clock.NowMs() + StorePart::kRetryMs);
  start.controller.CheckDevice();
  start.courier.Finish();
  start.controller.CheckDevice();
  ASSERT_EQ(StoreBoxes(start.window).size(), 2u);
  EXPECT_EQ(StoreBoxes(start.window)[1], "The results store answers again. 1 record is in the results store.");
  std::unique_ptr<ResultsStore> store = Open();
  ASSERT_TRUE(store);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM sequences"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM calibrations"), 1);

  // A calibration saved from the calibration window goes the same way, without a word.
  start.window.dialogScripts[dialogs::kCalibrationWindow.dialog].push_back([&](DialogFields& fields) {
    CalibrationWindow& w = static_cast<CalibrationWindowFields&>(fields).window;
    start.window.fileChoices.push_back(FileChoice{work() / "day" / kSequenceCalibrationName, 1});
    start.window.fileChoices.push_back(FileChoice{work() / "again.cal", 1});
    return w.Open() && w.SaveAs();
  });
  start.controller.Command(CM_CALIBRATION);
  start.courier.Finish();
  start.controller.CheckDevice();
  EXPECT_EQ(StoreBoxes(start.window).size(), 2u);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM calibrations"), 2);

  // Asked, with nothing waiting: said all the same.
  start.controller.Command(CM_SEND_RESULTS);
  start.courier.Finish();
  start.controller.CheckDevice();
  ASSERT_EQ(StoreBoxes(start.window).size(), 3u);
  EXPECT_EQ(StoreBoxes(start.window)[2], "Nothing waits for the results store.");
}

INSTANTIATE_TEST_SUITE_P(Engines, WeekOfSequencesTest, ::testing::Values(test::Engine::Sqlite, test::Engine::Postgres),
                         test::EngineName);

}  // namespace
}  // namespace marvane
