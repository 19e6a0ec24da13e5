#pragma once
// The window's run parts over the simulated fast line with a sample changer, on a fake
// clock that starts at 0: where the sequence tests measure whole sequences. The folder's
// rtqdev.ini gets kFastLine and the tray's lines ("move = 1", "1 = 1e-5", ...); the
// fuller constructor takes another line's text and the settings to measure with.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "drivers/simulated/simulated_device.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "fast_line.h"
#include "measure/run_control.h"
#include "test_support.h"
#include "valves/valves_part.h"

namespace marvane::test {

struct TrayLineRig {
  TrayLineRig(const std::filesystem::path& folder, const std::string& tray, std::uint64_t noiseSeed)
      : TrayLineRig(folder, kFastLine, tray, noiseSeed, UseFastMethod) {}
  // rtqdev.ini holds line, then "[tray]" and tray; use sets the settings measured with.
  TrayLineRig(const std::filesystem::path& folder, const std::string& line, const std::string& tray,
              std::uint64_t noiseSeed, void (*use)(Settings&))
      : device(folder, Written(folder, line, tray, claims.path(), clock, noiseSeed)), ws(folder) {
    loops.device = &device;
    use(ws.settings);
    Rebuild(ws);
    valves.Register(ops.table);
    run.Register(ops.table);
  }
  TrayLineRig(const TrayLineRig&) = delete;
  TrayLineRig& operator=(const TrayLineRig&) = delete;

  static SimulatedDeviceOptions Written(const std::filesystem::path& folder, const std::string& line,
                                        const std::string& tray, const std::filesystem::path& claimFolder, FakeClock& c,
                                        std::uint64_t seed) {
    std::ofstream(folder / "rtqdev.ini") << line << "[tray]\n" << tray;
    return SimulatedDeviceOptions{&c, claimFolder, {}, seed};
  }

  TempFolder claims;
  FakeClock clock{0.0};
  SimulatedDevice device;
  FakeWindow win;
  FakeOperations ops;
  FakeReadingLoops loops;
  Workspace ws;
  WindowPorts ports = win.ports();
  ValvesPart valves{ws, ports, ops, device};
  RunControl run{ws, ports, ops, valves, device, loops, clock};
};

}  // namespace marvane::test
