// The run control with the default method on the bench driver, loaded as the program loads
// it (marvane-bench-device.so): libsigrok's demo device as the meter, a pymodbus TCP
// server as the relay board. The run's clock is the test's, one tick a second; the
// readings and the coil writes are real.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "drivers/loader/device_factory.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "relay_board.h"
#include "schedule/valve_program.h"
#include "test_support.h"
#include "valves/valves_part.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

using Steady = std::chrono::steady_clock;

double Seconds(Steady::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// The default method run on the bench driver until it pauses by itself (or 100 ticks).
class BenchRun {
 public:
  explicit BenchRun(const std::string& settings) {
    ::setenv("XDG_RUNTIME_DIR", claims.path().c_str(), 1);
    std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << settings;
    std::string error;
    device = OpenDeviceLibrary(BENCH_DRIVER, work.path(), error);
    EXPECT_TRUE(device) << error;
    loops.device = device.get();
    ws.settings.image = DefaultSettingsFile();
    ws.settings.method = ws.settings.image.table.records[0];
    ws.settings.display = ws.settings.image.display;
    Rebuild(ws);
    valves = std::make_unique<ValvesPart>(ws, ports, ops, *device);
    run = std::make_unique<RunControl>(ws, ports, ops, *valves, *device, loops, clock);
    valves->Register(ops.table);
    run->Register(ops.table);
  }
  ~BenchRun() {
    run.reset();
    valves.reset();
    device.reset();
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  // Starts the run at second 0 and ticks until it pauses; each tick reads the meter once.
  // atSecond is called before each tick.
  void Measure(const std::function<void(int)>& atSecond = {}) {
    clock.Set(0);
    tickStarts.push_back(Seconds(Steady::now()));
    ops.Command(CM_RUN);
    for (int second = 1; ws.runState == RunState::Measuring && second < 100; ++second) {
      if (atSecond) atSecond(second);
      tickStarts.push_back(Seconds(Steady::now()));
      clock.Set(second * 1000.0);
      run->OnTimer(win.DueTick(clock));
      ++ticks;
      while (!loops.loops.empty()) {
        device->DevWriteValue(PotentialMeterModule, kStartReading);
        const double v = device->DevReadValue(PotentialMeterModule);
        loops.Deliver(std::isfinite(v) ? v : 0.0, std::isfinite(v) ? 1 : 0);
      }
    }
    tickStarts.push_back(Seconds(Steady::now()));
  }
  // The tick (its second on the run's clock) during which a write at seconds was made.
  int TickOf(double seconds) const {
    int tick = 0;
    while (tick + 1 < static_cast<int>(tickStarts.size()) && tickStarts[tick + 1] <= seconds) ++tick;
    return tick;
  }

  test::TempFolder work, claims;
  std::unique_ptr<DeviceLibrary> device;
  test::FakeClock clock{0};
  test::FakeWindow win;
  test::FakeOperations ops;
  test::FakeReadingLoops loops;
  Workspace ws;
  WindowPorts ports = win.ports();
  std::unique_ptr<ValvesPart> valves;
  std::unique_ptr<RunControl> run;
  std::vector<double> tickStarts;  // steady seconds at which the tick of second k began
  int ticks = 0;
};

// The valves the program sets at time t of a run, from its schedule.
std::uint8_t ScheduledMask(const CompiledValves& compiled, double t) {
  const double inCycle = std::fmod(t, compiled.cycleTime);
  std::uint8_t mask = compiled.schedule.entries[1].openMask;
  for (int e = 1; e <= ScheduleEventCount(compiled.schedule); ++e)
    if (compiled.schedule.entries[e].time <= inCycle + 1e-9) mask = compiled.schedule.entries[e].openMask;
  return mask;
}

std::string Bits(std::uint8_t mask) {
  std::string bits;
  for (int v = 0; v < 8; ++v) bits += ((mask >> v) & 1) ? '1' : '0';
  return bits;
}

TEST(BenchRun, TheDefaultMethodRecordsTheDemosValuesAndSwitchesTheCoilsOnSchedule) {
  test::TempFolder boardFolder;
  test::RelayBoard board(boardFolder.path());
  if (board.Missing()) GTEST_SKIP() << "python3-pymodbus is not installed (scripts/deps.sh)";
  ASSERT_NE(board.Port(), 0);
  BenchRun rig(
      "[meter]\ndevice = demo\nchannel = A0\nconfig = amplitude=0:offset=0.1\ngain = 2\noffset = 0.05\n"
      "[valves]\nmodbus = " +
      board.Address() + "\nfirst_coil = 8\n");
  ASSERT_TRUE(rig.device);
  ASSERT_EQ(rig.device->DevGetInfo(kSettingsComplaintSelector, 0), "");
  CompiledValves compiled;
  ASSERT_TRUE(CompileValveProgram(rig.ws.method().valveProgram, compiled));
  ASSERT_GT(compiled.cycleCount, 1);

  // The board is written on the driver's own thread, in real time: each second of the
  // run's clock gets 30 ms of it, so that a tick's write reaches the board before the
  // next tick begins, as it does within a real second.
  rig.Measure([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
  EXPECT_EQ(rig.ws.runState, RunState::Paused);
  // A point every tick, each the demo's 0.1 V through the gain and offset: 2 × 0.1 + 0.05.
  ASSERT_EQ(rig.ws.series.size(), static_cast<std::size_t>(rig.ticks));
  for (std::size_t i = 0; i < rig.ws.series.size(); ++i) EXPECT_NEAR(rig.ws.series[i].v(), 0.25, 1e-6) << i;

  // Every coil write during the run is the schedule's valves at the run time of its tick,
  // all eight coils in one request.
  const std::vector<test::RelayBoard::Write> writes = board.Writes();
  for (const test::RelayBoard::Write& w : writes) {
    EXPECT_EQ(w.function, 15);
    EXPECT_EQ(w.address, 8);
    const int tick = rig.TickOf(w.seconds);
    if (tick < rig.ticks) {
      EXPECT_EQ(w.bits, Bits(ScheduledMask(compiled, tick))) << "at the tick of second " << tick;
    }
  }
  // And every switch of the schedule reaches the board within one period of its time.
  for (int cycle = 0; cycle < compiled.cycleCount; ++cycle) {
    for (int e = 1; e <= ScheduleEventCount(compiled.schedule); ++e) {
      // An event at the cycle's end gives way to the next cycle's start.
      if (compiled.schedule.entries[e].time >= compiled.cycleTime) continue;
      const double at = cycle * compiled.cycleTime + compiled.schedule.entries[e].time;
      const std::string bits = Bits(compiled.schedule.entries[e].openMask);
      const bool reached = std::any_of(writes.begin(), writes.end(), [&](const test::RelayBoard::Write& w) {
        const int tick = rig.TickOf(w.seconds);
        return w.bits == bits && tick >= at - 1e-9 && tick <= at + 1.0 + 1e-9;
      });
      EXPECT_TRUE(reached) << bits << " at " << at << " s";
    }
  }
}

TEST(BenchRun, ABoardThatGoesAwayMidRunLosesNoPoint) {
  test::TempFolder boardFolder;
  auto board = std::make_unique<test::RelayBoard>(boardFolder.path());
  if (board->Missing()) GTEST_SKIP() << "python3-pymodbus is not installed (scripts/deps.sh)";
  ASSERT_NE(board->Port(), 0);
  BenchRun rig("[meter]\nconfig = amplitude=0:offset=0.1\n[valves]\nmodbus = " + board->Address() + "\n");
  ASSERT_TRUE(rig.device);
  rig.Measure([&](int second) {
    if (second == 30) board.reset();
  });
  EXPECT_EQ(rig.ws.series.size(), static_cast<std::size_t>(rig.ticks));
  for (std::size_t i = 0; i < rig.ws.series.size(); ++i) EXPECT_NEAR(rig.ws.series[i].v(), 0.1, 1e-6) << i;
  EXPECT_NE(rig.device->DevQuery(ValveControllerModule, kReadinessRequest), kReadyAnswer);
  const std::string text = rig.device->DevGetInfo(kModuleTextSelector, ValveControllerModule);
  EXPECT_EQ(text.rfind("Connection refused", 0), 0u) << text;
  // And the operator was told, once, in the board's words.
  ASSERT_EQ(rig.win.boxes.size(), 1u);
  EXPECT_EQ(rig.win.boxes[0].text, "The valve board does not answer: " + text);
  EXPECT_EQ(rig.ws.valveFault, rig.win.boxes[0].text);
}

TEST(BenchRun, AMeterThatNamesNoDeviceIsToldAndNoRunStarts) {
  BenchRun rig("[meter]\ndevice = nosuch\n");
  ASSERT_TRUE(rig.device);
  EXPECT_EQ(rig.device->DevGetInfo(kSettingsComplaintSelector, 0),
            "line 2, device = nosuch: libsigrok has no driver named nosuch");
  rig.Measure();
  EXPECT_EQ(rig.ws.runState, RunState::Idle);
  ASSERT_EQ(rig.win.boxes.size(), 1u);
  EXPECT_TRUE(rig.ws.series.empty());
}

// How fast the meter gives readings comes from libsigrok's sample rate of the device: the
// demo set to one sample a second is told at the start of a run at 0.1 s a point, the demo
// at its own rate is not.
TEST(BenchRun, AMeterSlowerThanThePeriodIsToldAtTheRunsStart) {
  struct Case {
    const char* config;
    double rate;  // 0: not checked (the demo's own, far above 10 a second)
    bool told;
  };
  for (const Case& c :
       {Case{"amplitude=0:offset=0.1:samplerate=1", 1.0, true}, Case{"amplitude=0:offset=0.1:samplerate=4", 4.0, true},
        Case{"amplitude=0:offset=0.1", 0.0, false}}) {
    SCOPED_TRACE(c.config);
    BenchRun rig(std::string("[meter]\nconfig = ") + c.config + "\n");
    ASSERT_TRUE(rig.device);
    ASSERT_EQ(rig.device->DevGetInfo(kSettingsComplaintSelector, 0), "");
    const double rate = rig.device->DevQuery(PotentialMeterModule, kReadingRateRequest);
    if (c.rate > 0) {
      EXPECT_EQ(rate, c.rate);
    } else {
      EXPECT_GT(rate, 10.0);
    }
    rig.ws.method().period = Real48::Saturating(0.1);
    rig.ws.settings.display.usingValves = 0;  // no board here
    Rebuild(rig.ws);
    rig.ops.Command(CM_RUN);
    EXPECT_EQ(rig.ws.runState, RunState::Measuring);
    if (c.told) {
      ASSERT_EQ(rig.win.boxes.size(), 1u);
      EXPECT_EQ(rig.win.boxes[0].text.rfind("The potential meter gives a new reading only every " +
                                                std::string(c.rate == 1.0 ? "1" : "0.25") +
                                                " s, but the method's period is 0.1 s",
                                            0),
                0u)
          << rig.win.boxes[0].text;
    } else {
      EXPECT_TRUE(rig.win.boxes.empty());
    }
    rig.ops.Command(CM_STOP);
  }
}

}  // namespace
}  // namespace marvane
