#pragma once
// Student's t distribution, for the confidence intervals of a fit with few degrees of
// freedom. Computed (regularised incomplete beta function), not tabulated, so any
// probability and any number of degrees of freedom work.

namespace marvane {

// P(T <= t) for T with dof degrees of freedom; NaN when dof < 1 or t is NaN.
double StudentTCdf(double t, int dof);

// The t with P(T <= t) = p, for 0 < p < 1; NaN outside that or when dof < 1.
// The two-sided 95 % factor is StudentTQuantile(0.975, dof).
double StudentTQuantile(double p, int dof);

// P(F > f) for F with d1 and d2 degrees of freedom (Fisher's F); NaN when a degree of
// freedom is below 1 or f is NaN.
double FUpperTail(double f, int d1, int d2);

}  // namespace marvane
