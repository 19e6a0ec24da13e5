// Peak analysis of a full run (16300 points, where a run stops) holding 40 peaks of
// 150 mV on the default 1 V axis, with the height taken as the maximum and as the vertex
// of the fitted parabola. Goal: below 0.3 ms each.

#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/peak_analysis.h"
#include "peak_run.h"

namespace marvane {
namespace {

constexpr int kPeaks = 40;

// Peaks of 150 mV.
PointSeries FullRun() { return bench::PeakRun(kPeaks, 0.15); }

void Analyse(benchmark::State& state, std::uint16_t method) {
  const PointSeries series = FullRun();
  AxisRange time;
  AxisRange potential;
  ParseTimeRange("0", "10000 s", time);
  ParsePotentialRange("-1", "1 V", potential);
  const ReportParameters parameters{10, 10, method};
  if (AnalysePeaks(series, 0, time, potential, parameters).peaks.size() != kPeaks) {
    state.SkipWithError("the series does not hold 40 peaks");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(AnalysePeaks(series, 0, time, potential, parameters));
}

void BM_AnalysePeaksMaximum(benchmark::State& state) { Analyse(state, kPeakHeightMaximum); }
BENCHMARK(BM_AnalysePeaksMaximum)->Unit(benchmark::kMicrosecond);

void BM_AnalysePeaksCalculated(benchmark::State& state) { Analyse(state, kPeakHeightCalculated); }
BENCHMARK(BM_AnalysePeaksCalculated)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marvane
