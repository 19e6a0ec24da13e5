// The sequence runner over the window's run control on the simulated line with a tray, on
// a fake clock: the changer is sent to each row's position and waited for, each row runs
// its injections and is saved, the results follow the last row; a pause holds the row, and
// a run stopped from the window keeps its points and ends the sequence.

#include "sequences/sequence_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "calibration/calibration_file.h"
#include "data/data_file.h"
#include "drivers/simulated/simulated_device.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "fast_line.h"
#include "measure/run_control.h"
#include "test_support.h"
#include "tray_line_rig.h"
#include "valves/valves_part.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

class Listener : public SequenceListener {
 public:
  void RowStarted(std::size_t row) override { events.push_back("start " + std::to_string(row + 1)); }
  void RowSaved(std::size_t, const fs::path& file) override { events.push_back("saved " + file.filename().string()); }
  void StatusChanged() override {}
  void Finished(SequenceEnd e, const std::string& message) override {
    end = e;
    events.push_back("end " + message);
  }
  std::vector<std::string> events;
  std::optional<SequenceEnd> end;
};

struct Folders {
  test::TempFolder work, out;
};

// A line whose sample valve (2) is open 1 s of each 4 s cycle, period 0.1 s, on a tray
// whose moves take 1.5 s.
struct Bench : Folders, test::TrayLineRig {
  Bench()
      : TrayLineRig(work.path(), "move = 1.5\n1 = 1e-5\n2 = 1e-4\n3 = 1e-3\n4 = 3e-4\n", 3),
        runner(ws, ports, ops, device, clock) {
    runner.SetListener(&listener);
    settings.analysis.cutOffLevel = 2;
    settings.analysis.peakWidth = 1;
  }
  // Lets the clock go on in steps of 0.1 s for at most seconds, the timer ticking while it
  // runs, until done says so. While the timer runs a step goes to its next deadline, where
  // the device thread would have the tick fall due.
  void RunFor(
      double seconds, const std::function<bool()>& done = [] { return false; }) {
    for (int step = 0; step < seconds * 10 && !done(); ++step) {
      const double now = clock.NowMs();
      clock.Set(win.timerMs > 0 ? win.NextDeadline(now) : now + 100.0);
      if (win.timerMs > 0) run.OnTimer(win.DueTick(clock));
      while (!loops.loops.empty()) loops.Read(device, clock);
      runner.Poll();
    }
  }

  SequenceRunner runner;
  Listener listener;
  Calibration settings = DefaultSequenceSettings();
};

const Sequence kThreeStandardsAndASample{{SequenceRole::Standard, "A", 1e-5, 2, 1},
                                         {SequenceRole::Standard, "B", 1e-4, 2, 2},
                                         {SequenceRole::Standard, "C", 1e-3, 2, 3},
                                         {SequenceRole::Sample, "S", std::nullopt, 2, 4}};

TEST(SequenceRunner, MovesTheChangerMeasuresEachRowAndWritesTheResults) {
  Bench b;
  const MethodRecord before = b.ws.method();
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  EXPECT_EQ(b.runner.state(), SequenceState::Moving);
  EXPECT_EQ(b.runner.StatusText(), "Moving to position 1, row 1 of 4");
  EXPECT_DOUBLE_EQ(b.runner.SecondsLeft(), 32.0);  // no move has ended: the injections alone
  b.RunFor(1.4);
  EXPECT_EQ(b.ws.runState, RunState::Idle);  // the move takes 1.5 s
  b.RunFor(0.2);
  EXPECT_EQ(b.ws.runState, RunState::Measuring);
  EXPECT_EQ(b.ws.valves.cycleCount, 2);  // the row's injections
  b.RunFor(1.0);
  // Four rows of two 4 s injections, about a second of them measured, and three moves of
  // the tray's 1.5 s (to the clock's 0.1 s steps) still to come.
  EXPECT_TRUE(b.runner.StatusText().starts_with("Row 1 of 4, 0:3")) << b.runner.StatusText();
  ASSERT_TRUE(b.runner.MoveSeconds());
  EXPECT_NEAR(*b.runner.MoveSeconds(), 1.5, 0.11);
  EXPECT_NEAR(b.runner.SecondsLeft(), 31.0 + 3 * *b.runner.MoveSeconds(), 0.5);
  b.RunFor(200, [&] { return !b.runner.active(); });
  ASSERT_EQ(b.listener.end, SequenceEnd::Completed) << b.listener.events.back();
  EXPECT_EQ(b.listener.events,
            (std::vector<std::string>{"start 1", "saved 01-A.wvd", "start 2", "saved 02-B.wvd", "start 3",
                                      "saved 03-C.wvd", "start 4", "saved 04-S.wvd",
                                      "end The sequence is measured. Its results are in " + b.out.path().string() +
                                          ": results.csv, results.animl, calibration.cal."}));
  EXPECT_EQ(b.runner.resultFiles(), (std::vector<std::string>{"results.csv", "results.animl", "calibration.cal"}));
  EXPECT_EQ(b.ws.method(), before);  // the working method as it was
  for (const char* file : {"sequence.csv", "calibration.cal", "results.csv", "results.animl"})
    EXPECT_TRUE(fs::exists(b.out.path() / file)) << file;
  ASSERT_TRUE(b.runner.results());
  const ResultRow& sample = b.runner.results()->rows[3];
  EXPECT_EQ(sample.peaks, 2);
  EXPECT_NEAR(sample.concentration / 3e-4, 1.0, 0.01);
  // The calibration's own tests judge the fast method: 4 s injections leave the peaks short
  // of their full height (a slope far under Nernst's), the sample's first injection still
  // carries the 1e-3 standard before it, and its second stands on the first one's tail.
  EXPECT_EQ(sample.flags, "carry_over;on_tail;slope_fail") << ResultsText(*b.runner.results());
  EXPECT_LT(b.runner.results()->fit.slopePercent, 95.0);
}

// The settings the sequence starts with are copied beside its runs, for a later start
// to go on with, and its calibration is theirs.
TEST(SequenceRunner, KeepsTheSettingsItStartedWith) {
  Bench b;
  b.settings.checkLimitPercent = 2.5;
  b.settings.concentrationUnit = "mmol/L";
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  const SequenceSettingsLoad copied = LoadSequenceSettings(b.out.path() / kSequenceSettingsCopyName);
  ASSERT_TRUE(copied.ok && copied.found) << copied.error;
  EXPECT_EQ(copied.settings, b.settings);
  b.RunFor(200, [&] { return !b.runner.active(); });
  ASSERT_TRUE(b.runner.results());
  EXPECT_EQ(CalibrationSettingsOf(b.runner.results()->calibration), b.settings);
  CalibrationLoad kept = LoadCalibration(b.out.path() / kSequenceCalibrationName);
  ASSERT_TRUE(kept) << kept.error;
  EXPECT_EQ(CalibrationSettingsOf(kept.calibration), b.settings);
}

TEST(SequenceRunner, APauseHoldsTheRowAndResumeGoesOn) {
  Bench b;
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 3, b.settings));
  b.RunFor(5, [&] { return b.ws.runState == RunState::Measuring; });
  b.RunFor(2);
  b.runner.Pause();
  EXPECT_EQ(b.ws.runState, RunState::Paused);
  EXPECT_EQ(b.runner.StatusText(), "Paused at row 4 of 4");
  b.RunFor(30);
  EXPECT_EQ(b.runner.state(), SequenceState::Paused);
  b.runner.Resume();
  EXPECT_EQ(b.ws.runState, RunState::Measuring);
  b.RunFor(100, [&] { return !b.runner.active(); });
  // Only row 4 was measured: the results say the calibration has no standards, in one
  // sentence with one full stop.
  EXPECT_EQ(b.listener.end, SequenceEnd::Failed);
  EXPECT_TRUE(b.listener.events.back().starts_with("end No calibration: ")) << b.listener.events.back();
  EXPECT_TRUE(b.listener.events.back().ends_with(".")) << b.listener.events.back();
  EXPECT_EQ(b.listener.events.back().find(".."), std::string::npos) << b.listener.events.back();
  EXPECT_TRUE(fs::exists(b.out.path() / "04-S.wvd"));
  EXPECT_FALSE(fs::exists(b.out.path() / "01-A.wvd"));
  EXPECT_TRUE(fs::exists(b.out.path() / "results.csv"));
}

TEST(SequenceRunner, ARunStoppedFromTheWindowKeepsItsPointsAndEndsTheSequence) {
  Bench b;
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  b.RunFor(5, [&] { return b.ws.runState == RunState::Measuring; });
  b.RunFor(3);
  b.ops.Command(CM_STOP);
  b.runner.Poll();
  EXPECT_FALSE(b.runner.active());
  EXPECT_EQ(b.listener.end, SequenceEnd::Aborted);
  EXPECT_EQ(b.listener.events.back(),
            "end The run of row 1 of 4 was stopped before its last injection. Its points are in 01-A.interrupted.wvd.");
  const ReadResult kept = ReadDataFile(b.out.path() / "01-A.interrupted.wvd");
  ASSERT_TRUE(kept) << kept.error;
  // Part of the first of the row's two injections of 4 s.
  EXPECT_GT(kept.data.points.back().t(), 2.0);
  EXPECT_LT(kept.data.points.back().t(), 8.0);
  EXPECT_FALSE(fs::exists(b.out.path() / "01-A.wvd"));
  EXPECT_EQ(FirstRowToMeasure(kThreeStandardsAndASample, b.out.path()), 0u);
}

TEST(SequenceRunner, RefusesABadSequenceAndARunInProgress) {
  Bench b;
  EXPECT_FALSE(b.runner.Start({{SequenceRole::Standard, "A", std::nullopt, 2, 1}}, b.out.path(), 0, b.settings));
  EXPECT_EQ(b.win.boxes.back().text, "Row 1: a standard needs a concentration.");
  b.ops.Command(CM_RUN);
  EXPECT_FALSE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  EXPECT_EQ(b.win.boxes.back().text, "Stop the run in progress before starting a sequence.");
  EXPECT_FALSE(fs::exists(b.out.path() / "sequence.csv"));
}

// The simulated line whose valve controller stops taking the valves' states when the test
// says: it then answers not ready and says why, as a board that does not answer does. The
// run control asks it through the reading loops; everything else goes to the line.
class FailingValves final : public DeviceLibrary {
 public:
  explicit FailingValves(DeviceLibrary& line) : line_(line) {}
  static constexpr const char* kWhy = "Connection timed out; Modbus tcp:10.0.0.7:502 unit 1, coils 0 to 7";
  static constexpr const char* kTold =
      "The valve board does not answer: Connection timed out; Modbus tcp:10.0.0.7:502 unit 1, coils 0 to 7";

  double DevQuery(std::uint16_t module, double request) override {
    if (failing && module == ValveControllerModule) return 0.0;
    return line_.DevQuery(module, request);
  }
  void DevSetParameter(std::uint16_t parameter, double value) override { line_.DevSetParameter(parameter, value); }
  std::string DevGetInfo(std::uint16_t selector, double argument) override {
    if (failing && selector == kModuleTextSelector && argument == ValveControllerModule) return kWhy;
    return line_.DevGetInfo(selector, argument);
  }
  std::string DevSetInfo(std::uint16_t selector, const std::string& text) override {
    return line_.DevSetInfo(selector, text);
  }
  double DevReadValue(std::uint16_t module) override { return line_.DevReadValue(module); }
  void DevWriteValue(std::uint16_t module, std::uint8_t value) override { line_.DevWriteValue(module, value); }
  void DevReload() override { line_.DevReload(); }

  bool failing = false;

 private:
  DeviceLibrary& line_;
};

struct FailingBench : Bench {
  FailingBench() : valves(device) { loops.device = &valves; }
  FailingValves valves;
  bool Paused() const { return runner.state() == SequenceState::Paused; }
};

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The valves fail in the middle of row 2: the sequence pauses instead of measuring the
// row without injections, the row is marked, and the operator is told once. Resume goes
// on with the row's run once the board answers; the row's results carry valves_failed,
// also when they are made again from the folder later (a record in a file, not in memory).
TEST(SequenceRunner, FailedValvesPauseTheSequenceAndMarkTheRow) {
  FailingBench b;
  b.win.boxAnswers = {};
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  b.RunFor(30, [&] { return b.runner.currentRow() == 1 && b.ws.runState == RunState::Measuring; });
  b.RunFor(2);
  ASSERT_EQ(b.runner.state(), SequenceState::Measuring);
  const std::size_t boxes = b.win.boxes.size();
  b.valves.failing = true;
  b.RunFor(1, [&] { return b.Paused(); });
  ASSERT_TRUE(b.Paused());
  EXPECT_EQ(b.ws.runState, RunState::Paused);
  EXPECT_EQ(b.runner.StatusText(), "Paused at row 2 of 4 (the valve board does not answer)");
  ASSERT_EQ(b.win.boxes.size(), boxes + 1);
  EXPECT_EQ(b.win.boxes.back().text, FailingValves::kTold);
  const fs::path mark = b.out.path() / "02-B.valves-failed";
  EXPECT_EQ(Text(mark), std::string(FailingValves::kTold) + "\n");
  b.RunFor(20);
  EXPECT_TRUE(b.Paused()) << "a paused sequence waits for the operator";

  // Resumed while the board still does not answer: paused again at once, not told again.
  b.runner.Resume();
  b.RunFor(1, [&] { return b.Paused(); });
  EXPECT_TRUE(b.Paused());
  EXPECT_EQ(b.win.boxes.size(), boxes + 1);

  b.valves.failing = false;
  b.runner.Resume();
  EXPECT_EQ(b.runner.state(), SequenceState::Measuring);
  b.RunFor(200, [&] { return !b.runner.active(); });
  ASSERT_EQ(b.listener.end, SequenceEnd::Completed) << b.listener.events.back();
  ASSERT_TRUE(b.runner.results());
  for (std::size_t row = 0; row < 4; ++row) {
    const bool marked = b.runner.results()->rows[row].flags.find("valves_failed") != std::string::npos;
    EXPECT_EQ(marked, row == 1) << row << ": " << b.runner.results()->rows[row].flags;
  }
  EXPECT_EQ(b.runner.results()->rows[1].flags.rfind("valves_failed", 0), 0u);
  const std::string csv = Text(b.out.path() / "results.csv");
  EXPECT_NE(csv.find("\r\nB,standard,2,2,"), std::string::npos);
  EXPECT_NE(csv.find(",valves_failed;"), std::string::npos) << csv;

  // The results made again from the folder, as a later start (or the tool's --resume) makes them.
  Bench again;
  ASSERT_TRUE(again.runner.Start(kThreeStandardsAndASample, b.out.path(), 4, again.settings));
  ASSERT_TRUE(again.runner.results());
  EXPECT_EQ(again.runner.results()->rows[1].flags, b.runner.results()->rows[1].flags);
}

// With nobody to resume it (the headless tool) the sequence ends where the valves failed,
// keeping the row's points as an Abort keeps them; going on later measures the row anew,
// and its new run's results carry no mark.
TEST(SequenceRunner, WithoutAnOperatorFailedValvesEndTheSequenceAndTheRowIsMeasuredAgain) {
  FailingBench b;
  b.runner.SetOperatorPresent(false);
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  b.RunFor(30, [&] { return b.runner.currentRow() == 1 && b.ws.runState == RunState::Measuring; });
  b.RunFor(2);
  b.valves.failing = true;
  b.RunFor(2, [&] { return !b.runner.active(); });
  ASSERT_FALSE(b.runner.active());
  EXPECT_EQ(b.listener.end, SequenceEnd::DeviceFault);
  EXPECT_EQ(b.listener.events.back(),
            "end The valves failed in the run of row 2 of 4, so the sequence ends there. Its points are in "
            "02-B.interrupted.wvd.");
  EXPECT_EQ(b.ws.runState, RunState::Idle);
  EXPECT_TRUE(fs::exists(b.out.path() / "02-B.interrupted.wvd"));
  EXPECT_TRUE(fs::exists(b.out.path() / "02-B.valves-failed"));
  EXPECT_EQ(FirstRowToMeasure(kThreeStandardsAndASample, b.out.path()), 1u);

  b.valves.failing = false;
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 1, b.settings));
  b.RunFor(200, [&] { return !b.runner.active(); });
  ASSERT_EQ(b.listener.end, SequenceEnd::Completed) << b.listener.events.back();
  EXPECT_FALSE(fs::exists(b.out.path() / "02-B.valves-failed")) << "the row's new run took its place";
  for (const ResultRow& row : b.runner.results()->rows) EXPECT_EQ(row.flags.find("valves_failed"), std::string::npos);
}

// A valve controller that does not answer when a row begins: the row's run is paused at
// its first look, a few points in, rather than measured without injections.
TEST(SequenceRunner, ValvesThatFailBeforeARowBeginsPauseItAtOnce) {
  FailingBench b;
  b.valves.failing = true;
  ASSERT_TRUE(b.runner.Start(kThreeStandardsAndASample, b.out.path(), 0, b.settings));
  b.RunFor(30, [&] { return b.Paused(); });
  ASSERT_TRUE(b.Paused());
  EXPECT_EQ(b.runner.currentRow(), 0u);
  EXPECT_LE(b.ws.series.size(), 1u);
  EXPECT_TRUE(fs::exists(b.out.path() / "01-A.valves-failed"));
}

}  // namespace
}  // namespace marvane
