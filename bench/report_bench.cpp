// Peak analysis of a full run (16300 points, where a run stops) holding 40 peaks of
// 150 mV on the default 1 V axis, with the height taken as the maximum and as the vertex
// of the fitted parabola. Goal: below 0.3 ms each.

#include <benchmark/benchmark.h>

#include <cmath>

#include "report/peak_analysis.h"

namespace marvane {
namespace {

constexpr int kFullRun = 16300;
constexpr int kPeaks = 40;
constexpr double kPeriod = 0.5;  // s

// Peaks of 150 mV, about 15 s wide at the base, evenly spaced, on a baseline with
// 0.5 mV of deterministic noise.
PointSeries FullRun() {
  PointSeries s;
  const double spacing = kFullRun * kPeriod / kPeaks;
  for (int i = 0; i < kFullRun; ++i) {
    const double t = i * kPeriod;
    const double centre = (std::floor(t / spacing) + 0.5) * spacing;
    const double z = (t - centre) / 4;
    const double noise = 0.0005 * (((i * 37) % 101) / 50.0 - 1);
    s.Append(DataPoint::Make(t, 0.15 * std::exp(-z * z) + noise));
  }
  return s;
}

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
