#pragma once
// The window's run parts on a driver loaded as the program loads it, behind the program's
// device thread, in real time: timer 0's ticks are taken on the steady clock when their
// deadlines come, and the readings' results and the device's answers run on the test's
// thread in between, as marvane-tool runs them. For faults that take real time, such as
// a valve board that answers late: every request the driver makes waits as it would.

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "device/device_thread.h"
#include "device/queued_loops.h"
#include "drivers/loader/device_factory.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "test_support.h"
#include "valves/valves_part.h"
#include "workspace/commands.h"

namespace marvane::test {

class RealTimeRig {
 public:
  // Opens the driver at driverPath on a working folder whose rtqdev.ini holds settings;
  // the working method is the default one.
  RealTimeRig(const std::filesystem::path& driverPath, const std::string& settings) {
    ::setenv("XDG_RUNTIME_DIR", claims.path().c_str(), 1);
    std::ofstream(work.path() / "rtqdev.ini", std::ios::binary) << settings;
    std::unique_ptr<DeviceLibrary> library = OpenDeviceLibrary(driverPath, work.path(), error);
    if (!library) return;
    ws.settings.image = DefaultSettingsFile();
    ws.settings.method = ws.settings.image.table.records[0];
    ws.settings.display = ws.settings.image.display;
    Rebuild(ws);
    thread = std::make_unique<DeviceThread>(std::move(library), MonotonicClock());
    loops = std::make_unique<QueuedLoops>(*thread);
    valves = std::make_unique<ValvesPart>(ws, ports, ops, *thread);
    run = std::make_unique<RunControl>(ws, ports, ops, *valves, *thread, *loops, MonotonicClock());
    valves->Register(ops.table);
    run->Register(ops.table);
  }
  ~RealTimeRig() {
    if (run) ops.Command(CM_STOP);
    run.reset();
    valves.reset();
    if (thread) thread->Shutdown();
    loops.reset();
    thread.reset();
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  RealTimeRig(const RealTimeRig&) = delete;
  RealTimeRig& operator=(const RealTimeRig&) = delete;

  bool opened() const { return static_cast<bool>(run); }

  // The working method: its period, cycle time, cycles and the switching lists of valves
  // 1 and 2; the time axis wide enough, and no stop at its end.
  void UseMethod(double period, const char* cycleTime, const char* cycles, const char* valve1, const char* valve2) {
    MethodRecord& m = ws.method();
    m.period = Real48::Saturating(period);
    m.timeMaxText.set("1000 s");
    m.valveProgram.cycleTimeText.set(cycleTime);
    m.valveProgram.cycleCountText.set(cycles);
    m.valveProgram.switchTimes[0].set(valve1);
    m.valveProgram.switchTimes[1].set(valve2);
    ws.settings.display.stopIfMaxTime = 0;
    Rebuild(ws);
  }

  // Starts a run when none is under way, and runs until it is no longer measuring or
  // seconds have passed since this call; between the ticks, each is called with the
  // seconds since then. Counts the ticks that fell due while it measured.
  void Measure(double seconds, const std::function<void(double)>& each = {}) {
    const double startMs = MonotonicClock().NowMs();
    if (ws.runState != RunState::Measuring) ops.Command(CM_RUN);
    std::int64_t next = 1;
    double origin = win.timerOriginMs;
    int interval = win.timerMs;
    while (ws.runState == RunState::Measuring) {
      const double now = MonotonicClock().NowMs();
      if (now - startMs >= seconds * 1000.0) break;
      if (each) each((now - startMs) / 1000.0);
      if (win.timerOriginMs != origin || win.timerMs != interval) {  // a timer started anew
        origin = win.timerOriginMs;
        interval = win.timerMs;
        next = 1;
      }
      const double due = origin + static_cast<double>(next) * interval;
      if (now < due) {
        loops->RunFor(std::fmin(due - now, 20.0));
        continue;
      }
      // The latest deadline passed, as the device thread hands ticks on.
      const auto index = std::max<std::int64_t>(next, static_cast<std::int64_t>(std::floor((now - origin) / interval)));
      next = index + 1;
      ++ticksDue;
      run->OnTimer(TimerTick{index, now});
    }
    // What is still on its way: the last tick's readings (a second at most), answers.
    for (int i = 0; i < 50 && run->tickInFlight(); ++i) loops->RunFor(20.0);
    loops->RunFor(20.0);
  }
  // Lets the answers come for ms, without a run.
  void Wait(double ms) {
    const double until = MonotonicClock().NowMs() + ms;
    for (double now = MonotonicClock().NowMs(); now < until; now = MonotonicClock().NowMs()) loops->RunFor(until - now);
  }

  TempFolder work, claims;
  std::string error;  // why the driver did not open
  FakeWindow win;
  FakeOperations ops;
  Workspace ws;
  WindowPorts ports = win.ports();
  std::unique_ptr<DeviceThread> thread;
  std::unique_ptr<QueuedLoops> loops;
  std::unique_ptr<ValvesPart> valves;
  std::unique_ptr<RunControl> run;
  int ticksDue = 0;
};

}  // namespace marvane::test
