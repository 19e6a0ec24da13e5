// A calibration of 20 runs of a full 16300 points each (12 standards, three runs at each
// of four concentrations, and 8 samples), every run with 8 peaks, taken afresh from
// its data files and fitted: goal below 30 ms; so too with heights above the baseline,
// checks and the lack-of-fit test. The fit alone of those 160 peak heights,
// for the Nernstian line and for the extended form: goal below 50 us. The data files are
// written under TMPDIR (default /tmp) and read from the page cache.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "analysis/peak_heights.h"
#include "calibration/calibration_fit.h"
#include "data/data_file.h"
#include "peak_run.h"
#include "test_support.h"

namespace marvane {
namespace {

constexpr int kPeaks = 8;

// Peaks of height h (mV) on the default method's 1 V axis.
PointSeries Run(double heightMv, int seed) { return bench::PeakRun(kPeaks, heightMv / 1000.0, seed); }

// The line h = 276 + 59 log10(c) over c = 10^-2.5 .. 10^-1 keeps every peak above the
// default detection level of 120 mV.
class Runs {
 public:
  Runs() {
    std::filesystem::create_directories(folder_.path());
    const double logs[] = {-2.5, -2.0, -1.5, -1.0};
    for (int i = 0; i < 20; ++i) {
      const bool standard = i < 12;
      const double x = standard ? logs[i % 4] : -1.75 + 0.05 * (i - 12);
      const std::filesystem::path file = folder_.path() / ("run" + std::to_string(i) + ".wvd");
      if (!WriteDataFile(file, Run(276 + 59 * x, i), bench::PeakRunMethod(kPeaks), std::nullopt)) ok_ = false;
      CalibrationEntry e;
      e.filePath = file.string();
      e.role = standard ? CalibrationRole::Standard : CalibrationRole::Sample;
      e.concentration = standard ? std::pow(10.0, x) : 0.0;
      e.sampleName = standard ? "" : "sample " + std::to_string(i - 11);
      calibration_.entries.push_back(e);
    }
  }
  bool ok() const { return ok_; }
  Calibration& calibration() { return calibration_; }

 private:
  test::TempFolder folder_;
  Calibration calibration_;
  bool ok_ = true;
};

bool Ready(benchmark::State& state, Runs& runs) {
  if (!runs.ok()) {
    state.SkipWithError("the runs could not be written");
    return false;
  }
  for (const std::string& error : TakePeakHeights(runs.calibration())) {
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return false;
    }
  }
  if (runs.calibration().entries[0].heights.size() != kPeaks || !FitCalibration(runs.calibration()).ok) {
    state.SkipWithError("the runs do not give 8 peaks each and a fit");
    return false;
  }
  return true;
}

// The minor page faults of this process so far.
double PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

// The calibration's loop, with the page faults a calibration takes as a counter.
void Calibrate(benchmark::State& state, Calibration& c) {
  const double faultsBefore = PageFaults();
  for (auto _ : state) {
    TakePeakHeights(c);
    benchmark::DoNotOptimize(FitCalibration(c));
  }
  state.counters["page_faults"] = benchmark::Counter(PageFaults() - faultsBefore, benchmark::Counter::kAvgIterations);
}

void BM_CalibrateTwentyFullRuns(benchmark::State& state) {
  Runs runs;
  if (!Ready(state, runs)) return;
  Calibrate(state, runs.calibration());
}
BENCHMARK(BM_CalibrateTwentyFullRuns)->Unit(benchmark::kMillisecond);

// The same runs as a laboratory calibrates them: heights above the baseline before each
// peak found by an absolute threshold of 20 mV, four of the samples measured as checks
// with drift correction by bracketing, and the lack-of-fit test on the replicates.
// Goal: below 30 ms, and within 1.1 times BM_CalibrateBaselineChecksMmapThresholdRaised,
// the same calibration where the allocator keeps every buffer in its heap.
void CalibrateBaselineChecks(benchmark::State& state) {
  Runs runs;
  Calibration& c = runs.calibration();
  c.analysis.heights = HeightRule::Baseline;
  c.analysis.thresholdMv = 20;
  c.drift = DriftCorrection::Checks;
  for (int i = 12; i < 20; i += 2) {
    CalibrationEntry& e = c.entries[static_cast<std::size_t>(i)];
    e.role = CalibrationRole::Check;
    e.concentration = std::pow(10.0, -1.75 + 0.05 * (i - 12));
  }
  if (!Ready(state, runs)) return;
  const CalibrationResult result = FitCalibration(c);
  if (result.checks.size() != 4 || !result.lackOfFit.tested) {
    state.SkipWithError("the checks or the lack-of-fit test are missing");
    return;
  }
  Calibrate(state, c);
}

void BM_CalibrateTwentyFullRunsBaselineChecks(benchmark::State& state) { CalibrateBaselineChecks(state); }
BENCHMARK(BM_CalibrateTwentyFullRunsBaselineChecks)->Unit(benchmark::kMillisecond);

void Fit(benchmark::State& state, CalibrationModel model) {
  Runs runs;
  if (!Ready(state, runs)) return;
  runs.calibration().model = model;
  if (!FitCalibration(runs.calibration()).ok) {
    state.SkipWithError("no fit");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(FitCalibration(runs.calibration()));
}

void BM_FitCalibrationLine(benchmark::State& state) { Fit(state, CalibrationModel::Nernst); }
BENCHMARK(BM_FitCalibrationLine)->Unit(benchmark::kMicrosecond);

void BM_FitCalibrationExtended(benchmark::State& state) { Fit(state, CalibrationModel::Extended); }
BENCHMARK(BM_FitCalibrationExtended)->Unit(benchmark::kMicrosecond);

// The yardstick of BM_CalibrateTwentyFullRunsBaselineChecks: the same calibration with
// glibc's mmap threshold raised to 64 MiB (mallopt), so that no buffer of a file, however
// large, is mapped afresh and returned to the system on its free; the trim threshold is
// raised with it, so that the heap is not given back either. Registered last, as it
// leaves the allocator so for the rest of the program. No goal of its own.
void BM_CalibrateBaselineChecksMmapThresholdRaised(benchmark::State& state) {
  constexpr int kRaised = 64 << 20;
  if (mallopt(M_MMAP_THRESHOLD, kRaised) != 1 || mallopt(M_TRIM_THRESHOLD, kRaised) != 1) {
    state.SkipWithError("the allocator's thresholds cannot be raised");
    return;
  }
  CalibrateBaselineChecks(state);
}
BENCHMARK(BM_CalibrateBaselineChecksMmapThresholdRaised)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marvane
