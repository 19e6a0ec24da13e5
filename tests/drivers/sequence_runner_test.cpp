// The sequence runner over the window's run control on the simulated line with a tray, on
// a fake clock: the changer is sent to each row's position and waited for, each row runs
// its injections and is saved, the results follow the last row; a pause holds the row, and
// a run stopped from the window keeps its points and ends the sequence.

#include "sequence_window/sequence_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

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
  SequenceCalibrationSettings settings;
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
                                      "saved 03-C.wvd", "start 4", "saved 04-S.wvd", "end The sequence is measured."}));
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
  // Only row 4 was measured: the results say the calibration has no standards.
  EXPECT_EQ(b.listener.end, SequenceEnd::Failed);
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

}  // namespace
}  // namespace marvane
