#pragma once
// The statistics the calibration's numerics share: the mean and the sample standard
// deviation of a set of values, and Student's t and Fisher's F distributions for the
// intervals and tests of a fit with few degrees of freedom. The distributions are
// computed (regularised incomplete beta function), not tabulated, so any probability and
// any number of degrees of freedom work.

#include <span>

namespace marvane {

// The plain mean; NaN for no values.
double Mean(std::span<const double> values);

// The sample standard deviation (n - 1 in the denominator); NaN for fewer than two values.
double SampleSd(std::span<const double> values);

// P(T <= t) for T with dof degrees of freedom; NaN when dof < 1 or t is NaN.
double StudentTCdf(double t, int dof);

// The t with P(T <= t) = p, for 0 < p < 1; NaN outside that or when dof < 1.
// The two-sided 95 % factor is StudentTQuantile(0.975, dof).
double StudentTQuantile(double p, int dof);

// P(F > f) for F with d1 and d2 degrees of freedom (Fisher's F); NaN when a degree of
// freedom is below 1 or f is NaN.
double FUpperTail(double f, int d1, int d2);

}  // namespace marvane
