// The valve cycle on the timer's grid: ticks that come late by a little (or once by much)
// switch the valves on the same ticks as ticks on time, and the run pauses after exactly
// its cycles (also when a cycle is not a whole number of periods), while each point keeps
// the time its tick was taken at.

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "measure/run_control.h"
#include "part_rig.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

struct GridCase {
  const char* name;
  const char* period;
  const char* cycleTime;
  const char* valve1;  // switch times of valves 1 and 2
  const char* valve2;
  const char* cycleCount;
};
// GoogleTest names each case by its name; this keeps its bytes out of the case's title.
void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

// A valve output written on a tick: (tick number, mask).
using Write = std::pair<std::int64_t, int>;

class RunGrid : public ::testing::TestWithParam<GridCase> {
 protected:
  RunGrid() {
    const GridCase& c = GetParam();
    MethodRecord& m = rig.ws.method();
    m.period = Real48::Saturating(std::stod(c.period));
    m.timeMaxText.set("100 min");
    m.valveProgram.cycleTimeText.set(c.cycleTime);
    m.valveProgram.switchTimes[0].set(c.valve1);
    m.valveProgram.switchTimes[1].set(c.valve2);
    m.valveProgram.cycleCountText.set(c.cycleCount);
    Rebuild(rig.ws);
    rig.ws.graph.SetClientSize(900, 600);
    rig.run.SetUp();
  }

  // Ticks due at origin + k * interval + late(k) until the run pauses; every valve write is
  // noted with the tick whose steps made it. A tick late by more than 0.4 of a period
  // still reads when the next one falls due: that one is held and begins right after.
  template <typename Late>
  void RunUntilPaused(Late late) {
    rig.ops.Command(CM_RUN);
    ASSERT_EQ(rig.ws.runState, RunState::Measuring);
    origin = rig.win.timerOriginMs;
    interval = rig.win.timerMs;
    Note(0);
    for (std::int64_t k = 1; rig.ws.runState == RunState::Measuring && k < 100000; ++k) {
      const double lateMs = late(k);
      Fire(k, lateMs);
      Note(k);
      if (lateMs > 0.4 * interval) {
        Fire(k + 1, 0.0);  // falls due while tick k still reads: held
        ASSERT_EQ(rig.loops.loops.size(), 1u);
        rig.loops.Deliver(0.0, 1);  // tick k's point; the held tick begins at once
        ++k;
        Note(k);
      }
      ASSERT_EQ(rig.loops.loops.size(), 1u);
      rig.loops.Deliver(0.0, 1);
      Note(k);  // the pause, when this tick ends the last cycle
    }
  }

  void Fire(std::int64_t k, double lateMs) {
    const double at = origin + double(k) * interval + lateMs;
    rig.clock.Set(at);
    measured.push_back(at);
    rig.run.OnTimer(TimerTick{k, at});
  }

  // Valve writes since the last note, put down to tick k.
  void Note(std::int64_t k) {
    const std::vector<std::string> calls = rig.device.log->Calls();
    for (; seen < calls.size(); ++seen) {
      const std::string& c = calls[seen];
      if (c.rfind("DevWriteValue(25,", 0) == 0) writes.emplace_back(k, std::stoi(c.substr(17)));
    }
  }

  // What the program says on the grid: each event of each cycle on the tick at its nominal
  // time (the first cycle's entry 1 at the run's start; an event at the cycle time is
  // passed over by the cycle end), then at the end of the last cycle entry 1 and the pause
  // state on one tick.
  std::vector<Write> Expected() const {
    const CompiledValves& v = rig.ws.valves;
    std::vector<Write> want{{0, v.schedule.entries[1].openMask}};  // the run's start
    const int events = ScheduleEventCount(v.schedule);
    for (int c = 0; c < v.cycleCount; ++c)
      for (int e = 1; e <= events; ++e) {
        const ValveEvent& ev = v.schedule.entries[static_cast<std::size_t>(e)];
        if ((c == 0 && e == 1) || ev.time >= v.cycleTime) continue;
        want.emplace_back(TickOf(c * v.cycleTime + ev.time), ev.openMask);
      }
    const std::int64_t end = TickOf(v.cycleCount * v.cycleTime);
    want.emplace_back(end, v.schedule.entries[1].openMask);
    want.emplace_back(end, v.schedule.entries[kPauseEntry].openMask);
    return want;
  }

  // The first tick at or after a nominal time: where an event, or a cycle's end, of that
  // time falls on the grid (the same tick as the time itself when the cycle is a whole
  // number of periods).
  std::int64_t TickOf(double seconds) const {
    const std::int64_t us = std::llround(seconds * 1e6);
    const std::int64_t step = std::int64_t{interval} * 1000;
    return (us + step - 1) / step;
  }

  void ExpectOnTheGrid() {
    const CompiledValves& v = rig.ws.valves;
    EXPECT_EQ(rig.ws.runState, RunState::Paused);
    const auto cyclesTicks = static_cast<std::size_t>(TickOf(v.cycleCount * v.cycleTime));
    EXPECT_EQ(rig.ws.series.size(), cyclesTicks) << "the run pauses after exactly its cycles";
    EXPECT_EQ(writes, Expected()) << "each opening lasts its programmed number of ticks";
    // Each point keeps the time its tick was taken at (Real48 seconds).
    ASSERT_EQ(rig.ws.series.size(), measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i)
      EXPECT_NEAR(rig.ws.series.points()[i].t(), (measured[i] - origin) / 1000.0, 1e-9) << "point " << i;
  }

  test::PartRig rig;
  double origin = 0;
  int interval = 0;
  std::size_t seen = 0;
  std::vector<Write> writes;
  std::vector<double> measured;
};

TEST_P(RunGrid, TicksUpToTwoMillisecondsLateKeepTheGrid) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> late(0.0, 2.0);
  RunUntilPaused([&](std::int64_t) { return late(random); });
  ExpectOnTheGrid();
}

TEST_P(RunGrid, OneTickLateByMoreThanHalfAPeriodAtACycleEndKeepsTheGrid) {
  // The tick that ends the first cycle comes 0.6 of a period late, and the one after it is
  // held behind it; the others come 0.3 ms late.
  RunUntilPaused([&](std::int64_t k) {
    const std::int64_t endOfFirst = TickOf(rig.ws.valves.cycleTime);
    return k == endOfFirst ? 0.6 * interval : 0.3;
  });
  ExpectOnTheGrid();
}

INSTANTIATE_TEST_SUITE_P(Programs, RunGrid,
                         ::testing::Values(GridCase{"DefaultAt1s", "1", "20", "0,5,5,10", "5,5,10", "3"},
                                           GridCase{"DefaultAt100ms", "0.1", "20", "0,5,5,10", "5,5,10", "3"},
                                           GridCase{"TwoSecondCycleAt100ms", "0.1", "2", "0,0.5", "0.5,0.3", "3"},
                                           GridCase{"At250ms", "0.25", "7.5", "0,2.25", "2.25,1.5", "2"},
                                           // 66 2/3 periods a cycle: each cycle still starts at
                                           // its nominal time, and its events fall on the first
                                           // tick at or after theirs.
                                           GridCase{"CycleNotAWholeNumberOfPeriods", "0.3", "20", "0,5,5,10", "5,5,10",
                                                    "2"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace marvane
