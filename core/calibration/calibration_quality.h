#pragma once
// The quality checks of a fitted calibration, all that the fit itself does not need: the
// slope against Nernst's, the lack-of-fit test, the check standards and the drift
// correction they bracket, the blanks' limit of detection, the carry-over and the
// warnings about the peaks found. docs/CALIBRATION.md states each rule.

#include <cstddef>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_curve.h"

namespace marvane {

// Fills the quality part of result (nernstSlope, slopePercent, slopePass, lackOfFit,
// checks, blankDetectionLimit, carryOver, warnings) for the fitted curve.
void AddQualityChecks(const Calibration& calibration, const Curve& curve, const Standards& standards,
                      CalibrationResult& result);

// What the checks say the heights at entry index have drifted by, in mV: between two
// checks their deviations interpolated by position, after the last one its deviation,
// before the first none; 0 without drift correction.
double DriftAt(const Calibration& calibration, const std::vector<CheckRow>& checks, std::size_t index);

}  // namespace marvane
