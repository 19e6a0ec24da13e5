#pragma once
// The electrode's health over its calibrations: the slope in percent of Nernst's, and
// the warning "The electrode's slope is falling: ..." when the last slope is below the
// lab's limit, or when the slope has fallen by more than kSlopeFallPercent (percentage
// points of Nernst's) over the last kSlopeTrendCalibrations calibrations, read off the
// least-squares line through them so that one noisy calibration neither hides nor makes
// a fall.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace marvane {

inline constexpr double kDefaultSlopeLimitPercent = 95.0;
inline constexpr std::size_t kSlopeTrendCalibrations = 10;
inline constexpr double kSlopeFallPercent = 2.0;
// The trend needs this many calibrations at least.
inline constexpr std::size_t kSlopeTrendMinimum = 3;

struct ElectrodeHealth {
  double lastSlopePercent = 0;  // NaN without a calibration that fitted
  // The fall of the trend line over the calibrations it takes (positive: falling), in
  // percentage points of Nernst's; 0 with too few calibrations.
  double fallPercent = 0;
  std::size_t trendCalibrations = 0;
  // The trend line's value at the first and the last calibration it takes, % of Nernst's;
  // NaN with too few calibrations.
  double trendFromPercent = 0;
  double trendToPercent = 0;
  std::vector<std::string> warnings;
};

// slopePercents: the calibrations' slopes in percent of Nernst's in the order made (NaN
// for a calibration that did not fit, passed over).
ElectrodeHealth AssessElectrode(std::span<const double> slopePercents, double limitPercent = kDefaultSlopeLimitPercent);

}  // namespace marvane
