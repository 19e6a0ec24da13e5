#pragma once
// A full run of evenly spaced peaks for the benchmarks: 16,300 points at 0.5 s, each peak
// about 15 s wide at the base, on a baseline with 0.5 mV of deterministic noise.

#include <cmath>
#include <string>

#include "config/settings.h"
#include "data/point_series.h"

namespace marvane::bench {

inline constexpr int kFullRun = 16300;
inline constexpr double kPeriod = 0.5;  // s

// peaks peaks of heightVolts; seed shifts the noise pattern.
inline PointSeries PeakRun(int peaks, double heightVolts, int seed = 0) {
  PointSeries s;
  const double spacing = kFullRun * kPeriod / peaks;
  for (int i = 0; i < kFullRun; ++i) {
    const double t = i * kPeriod;
    const double centre = (std::floor(t / spacing) + 0.5) * spacing;
    const double z = (t - centre) / 4;
    const double noise = 0.0005 * ((((i + seed) * 37) % 101) / 50.0 - 1);
    s.Append(DataPoint::Make(t, heightVolts * std::exp(-z * z) + noise));
  }
  return s;
}

// The method of such a run: one cycle a peak, as many as there are peaks, so that each
// peak stands in the cycle of its injection.
inline MethodRecord PeakRunMethod(int peaks) {
  MethodRecord m = DefaultMethodRecord();
  const double cycle = kFullRun * kPeriod / peaks;
  m.valveProgram.switchTimes[0].set("0,1,1," + std::to_string(cycle - 2));
  m.valveProgram.switchTimes[1].set("1,1," + std::to_string(cycle - 2));
  m.valveProgram.cycleTimeText.set(std::to_string(cycle));
  m.valveProgram.cycleCountText.set(std::to_string(peaks));
  return m;
}

}  // namespace marvane::bench
