#pragma once
// The numerics of a calibration: the fit of the standards' peak heights, the limit of
// detection and the samples' concentrations with their spread and 95 % interval.
//
// Fit. Every peak height of every standard is one point (log10(c), h).
//   Nernst: least squares of h = a + S*log10(c).
//   Extended: h = S*log10(1 + c/K) by damped Gauss-Newton (Levenberg-Marquardt) in
//   S and log10(K), started from the best K of a scan over the standards' range.
// Standard errors come from the covariance s^2 * (J'J)^-1 with the residual standard
// deviation s = sqrt(SSR / (n - 2)); r^2 = 1 - SSR / sum (h - mean h)^2.
//
// Limit of detection. The concentration where the extrapolated Nernstian line meets
// the baseline level b (Calibration::baselineHeight): c = 10^((b - a) / S). For the
// extended form the Nernstian line is its high-concentration asymptote
// h = S*log10(c/K), so c = K * 10^(b / S), which is K itself for b = 0.
//
// Samples. The concentration is the fit's inverse at the mean of the sample's m heights.
// SD and RSD are those of the m per-peak concentrations (RSD relative to their mean).
// The 95 % interval is taken on log10(c):
//   x0 +- t(0.975, n - 2) * sqrt(s^2/m + g' C g) / |dh/dx0|,
// with g the gradient of h by the parameters at x0 and C their covariance; for the
// Nernstian line this is the usual (s/|S|) * sqrt(1/m + 1/n + (h0 - mean h)^2 / (S^2 Sxx)).

#include "calibration/calibration.h"

namespace marvane {

struct CalibrationOptions {
  int maxIterations = 200;  // Gauss-Newton steps of the extended fit
};

// Never fails by exception: a calibration that cannot be fitted gives ok = false with
// the reason in error (and no rows).
CalibrationResult FitCalibration(const Calibration& calibration, const CalibrationOptions& options = {});

// The concentration at the height h of a fitted result; NaN where the model has none
// (the extended form below its zero, a result that is not ok).
double ConcentrationAt(const CalibrationResult& result, double height);
// The fitted height at log10 of the concentration (x); NaN for a result that is not ok.
double HeightAtLog(const CalibrationResult& result, double x);

}  // namespace marvane
