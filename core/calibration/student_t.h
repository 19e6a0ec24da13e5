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

}  // namespace marvane
