#pragma once
// The quality checks of a fitted calibration, all that the fit itself does not need: the
// slope against Nernst's, the lack-of-fit test, the check standards and the drift
// correction they bracket, the blanks' limit of detection, the carry-over and the
// warnings about the peaks found. docs/CALIBRATION.md states each rule.

#include <cstddef>
#include <span>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_curve.h"

namespace marvane {

// Fills the quality part of result (nernstSlope, slopePercent, slopePass, lackOfFit,
// checks, blankDetectionLimit, carryOver, tails, warnings) for the fitted curve with the
// covariance of its parameters.
void AddQualityChecks(const Calibration& calibration, const Curve& curve, const Standards& standards,
                      const Matrix2& covariance, CalibrationResult& result);

// The limit of detection from the blanks' values (mV), in the style of Currie and ISO
// 11843-2 for alpha = beta = kBlankAlpha: the height where a single measurement of a
// sample is told from the blanks with both errors at 5 %,
//   y_D = mean + direction * (t(1 - alpha, n - 1) + t(1 - beta, n - 1)) * sqrt(u^2),
//   u^2 = s^2 (1 + 1/n) + Var(h(x_D)),
// s the blanks' SD over their n values (n - 1 in the denominator), the 1/n for their mean
// being estimated, Var(h(x_D)) the fitted curve's variance at the limit (g' C g), which
// matters where the limit lies far below the standards; the concentration is the curve's
// inverse at y_D. direction is +1 for a rising curve, -1 for a falling one. NaN for fewer
// than two values or where the curve has no concentration there.
double BlankDetectionLimit(std::span<const double> blanks, const Curve& curve, const Matrix2& covariance,
                           double direction);

// Drift correction by bracketing: the sensitivity the checks show at the entry index,
// which its heights are divided by. Heights from the carrier already cancel an additive
// drift; what the checks still see is a change of the electrode's sensitivity, their mean
// height over the curve's at their concentration (CheckRow::sensitivity). Between two
// checks it is interpolated by the runs' start times (by the entries' order where the
// entry or one of the checks has no start time, or the two checks began at once), after
// the last check it is the last one's, before the first check 1; 1 without drift
// correction.
double SensitivityAt(const Calibration& calibration, const std::vector<CheckRow>& checks, std::size_t index);

}  // namespace marvane
