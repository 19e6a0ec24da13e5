#pragma once
// The parts every run needs, over one workspace with the default settings, a fake window,
// a recording device, a fake clock and reading loops the test completes. A test adds the
// parts it tries on top and registers them on ops.table. The run's reading loops may be
// others the test gives (a device thread's), outliving the rig.

#include <filesystem>

#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "recording_device.h"
#include "valves/valves_part.h"

namespace marvane::test {

struct PartRig {
  explicit PartRig(const std::filesystem::path& start = {}, ReadingLoops* runLoops = nullptr)
      : ws(start),
        ports(win.ports()),
        valves(ws, ports, ops, device),
        run(ws, ports, ops, valves, device, runLoops ? *runLoops : loops, clock) {
    loops.device = &device;
    ws.settings.image = DefaultSettingsFile();
    ws.settings.method = ws.settings.image.table.records[0];
    ws.settings.display = ws.settings.image.display;
    Rebuild(ws);
    valves.Register(ops.table);
    run.Register(ops.table);
  }
  PartRig(const PartRig&) = delete;
  PartRig& operator=(const PartRig&) = delete;

  FakeWindow win;
  FakeOperations ops;
  RecordingDevice device;
  FakeClock clock;
  FakeReadingLoops loops;
  Workspace ws;
  WindowPorts ports;
  ValvesPart valves;
  RunControl run;
};

}  // namespace marvane::test
