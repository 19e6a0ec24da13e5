#include "qc/electrode_health.h"

#include <cmath>
#include <limits>

#include "units/value_text.h"

namespace marvane {

namespace {

std::string Percent(double value) { return FixedText(value, 0, 1) + " %"; }

}  // namespace

ElectrodeHealth AssessElectrode(std::span<const double> slopePercents, double limitPercent) {
  ElectrodeHealth health;
  std::vector<double> slopes;
  for (double s : slopePercents)
    if (std::isfinite(s)) slopes.push_back(s);
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  health.lastSlopePercent = slopes.empty() ? kNaN : slopes.back();
  health.trendFromPercent = kNaN;
  health.trendToPercent = kNaN;
  if (!slopes.empty() && slopes.back() < limitPercent) {
    health.warnings.push_back("The electrode's slope is falling: the last calibration's slope is " +
                              Percent(slopes.back()) + " of Nernst's, below the lab's limit of " +
                              Percent(limitPercent) + ".");
  }
  const std::size_t n = std::min(slopes.size(), kSlopeTrendCalibrations);
  if (n >= kSlopeTrendMinimum) {
    const double* y = slopes.data() + (slopes.size() - n);
    double meanX = (static_cast<double>(n) - 1) / 2, meanY = 0;
    for (std::size_t i = 0; i < n; ++i) meanY += y[i];
    meanY /= static_cast<double>(n);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = static_cast<double>(i) - meanX;
      sxy += dx * (y[i] - meanY);
      sxx += dx * dx;
    }
    const double perCalibration = sxy / sxx;
    health.trendCalibrations = n;
    health.fallPercent = -perCalibration * (static_cast<double>(n) - 1);
    health.trendFromPercent = meanY - perCalibration * meanX;
    health.trendToPercent = meanY + perCalibration * meanX;
    if (health.fallPercent > kSlopeFallPercent) {
      health.warnings.push_back("The electrode's slope is falling: by " + Percent(health.fallPercent) +
                                " of Nernst's over the last " + std::to_string(n) + " calibrations (from " +
                                Percent(health.trendFromPercent) + " to " + Percent(health.trendToPercent) + ").");
    }
  }
  return health;
}

}  // namespace marvane
