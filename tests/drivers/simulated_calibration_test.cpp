// A calibration measured as an operator would on the simulated line: runs of the default
// method with standards of 1e-5, 1e-4 and 1e-3 mol/L (three cycles each) and a sample of
// 3e-4 mol/L, recorded by the run control, their peaks taken by the report's analysis at a
// cut-off of 2 %, and fitted. Where the sample swamps the carrier's background the slope is
// Nernstian, and the sample is found again.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "analysis/peak_analysis.h"
#include "calibration/calibration_fit.h"
#include "drivers/simulated/simulated_device.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_window.h"
#include "measure/run_control.h"
#include "test_support.h"
#include "valves/valves_part.h"
#include "workspace/commands.h"

namespace marvane {
namespace {

// The peak heights (mV) of one run of the default method with the sample at concentration.
std::vector<double> MeasurePeaks(double concentration) {
  test::TempFolder work, claims;
  std::ofstream(work.path() / "rtqdev.ini", std::ios::binary)
      << "[sample]\nconcentration = " << concentration << "\n[electrode]\nnoise = 0.1\n";
  test::FakeClock clock(0);
  SimulatedDevice device(work.path(), SimulatedDeviceOptions{&clock, claims.path(), {}, 7});
  test::FakeWindow win;
  test::FakeOperations ops;
  test::FakeReadingLoops loops;
  Workspace ws;
  ws.settings.image = DefaultSettingsFile();
  ws.settings.method = ws.settings.image.table.records[0];
  ws.settings.display = ws.settings.image.display;
  Rebuild(ws);
  WindowPorts ports = win.ports();
  ValvesPart valves(ws, ports, ops, device);
  RunControl run(ws, ports, ops, valves, device, loops, clock);
  valves.Register(ops.table);
  run.Register(ops.table);
  ops.Command(CM_RUN);
  // Ticks every second until the run pauses by itself after the program's three cycles.
  for (int second = 1; ws.runState == RunState::Measuring && second < 100; ++second) {
    clock.Set(second * 1000.0);
    run.OnTimer(win.DueTick(clock));
    loops.Read(device, clock);
  }
  EXPECT_EQ(ws.runState, RunState::Paused);
  ReportParameters parameters;
  parameters.cutOffLevel = 2;
  const PeakReport report =
      AnalysePeaks(ws.series, ws.method().potentialShift.ToDouble(), ws.timeAxis, ws.potentialAxis, parameters);
  std::vector<double> heights;
  for (const Peak& p : report.peaks) heights.push_back(p.height * 1000.0);
  return heights;
}

TEST(SimulatedCalibration, StandardsGiveTheNernstianSlopeAndTheSampleIsFoundAgain) {
  Calibration calibration;
  for (double c : {1e-5, 1e-4, 1e-3}) {
    CalibrationEntry standard;
    standard.concentration = c;
    standard.heights = MeasurePeaks(c);
    ASSERT_EQ(standard.heights.size(), 3u) << c;  // one peak per cycle
    calibration.entries.push_back(standard);
  }
  CalibrationEntry sample;
  sample.role = CalibrationRole::Sample;
  sample.sampleName = "S1";
  sample.heights = MeasurePeaks(3e-4);
  ASSERT_EQ(sample.heights.size(), 3u);
  calibration.entries.push_back(sample);

  const CalibrationResult result = FitCalibration(calibration);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_NEAR(result.slope, 59.16, 3.0);
  ASSERT_EQ(result.samples.size(), 1u);
  EXPECT_NEAR(result.samples[0].concentration, 3e-4, 0.1 * 3e-4);
}

}  // namespace
}  // namespace marvane
