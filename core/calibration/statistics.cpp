#include "calibration/statistics.h"

#include <cmath>
#include <limits>

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The continued fraction of the incomplete beta function (modified Lentz), which
// converges fast for x < (a + 1) / (a + b + 2).
double BetaContinuedFraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-16;
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 1000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1.0) < kEpsilon) break;
  }
  return h;
}

// The regularised incomplete beta function I_x(a, b).
double RegularizedBeta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * BetaContinuedFraction(a, b, x) / a;
  return 1.0 - front * BetaContinuedFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double Mean(std::span<const double> values) {
  if (values.empty()) return kNaN;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

double SampleSd(std::span<const double> values) {
  if (values.size() < 2) return kNaN;
  // About the mean in a second pass, which keeps it exact where the values agree.
  const double mean = Mean(values);
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

double StudentTCdf(double t, int dof) {
  if (dof < 1 || std::isnan(t)) return kNaN;
  if (std::isinf(t)) return t > 0 ? 1.0 : 0.0;
  const double nu = dof;
  // P(|T| > |t|) = I_{nu/(nu+t^2)}(nu/2, 1/2).
  const double tail = 0.5 * RegularizedBeta(0.5 * nu, 0.5, nu / (nu + t * t));
  return t > 0 ? 1.0 - tail : tail;
}

double StudentTQuantile(double p, int dof) {
  if (dof < 1 || !(p > 0.0 && p < 1.0)) return kNaN;
  if (p == 0.5) return 0.0;
  if (p < 0.5) return -StudentTQuantile(1.0 - p, dof);
  // The upper tail 1 - p is computed directly, so p near 1 keeps its precision.
  const double tail = 1.0 - p;
  const double nu = dof;
  auto upperTail = [nu](double t) { return 0.5 * RegularizedBeta(0.5 * nu, 0.5, nu / (nu + t * t)); };
  // The density, the tail's slope: log of Gamma((nu + 1) / 2) / (sqrt(nu pi) Gamma(nu / 2)).
  const double logDensityScale =
      std::lgamma(0.5 * (nu + 1.0)) - std::lgamma(0.5 * nu) - 0.5 * std::log(nu * 3.14159265358979323846);
  auto density = [nu, logDensityScale](double t) {
    return std::exp(logDensityScale - 0.5 * (nu + 1.0) * std::log1p(t * t / nu));
  };
  double low = 0.0;
  double high = 1.0;
  while (upperTail(high) > tail) {
    low = high;
    high *= 2.0;
    if (high > 1e300) return std::numeric_limits<double>::infinity();
  }
  // Newton's method from the bracket's low end. The tail falls and is convex for t > 0,
  // so from below the root the steps approach it without passing it; a step that leaves
  // the bracket all the same (rounding, a flat density) halves the bracket instead.
  double t = low;
  for (int i = 0; i < 200; ++i) {
    const double excess = upperTail(t) - tail;
    if (excess == 0.0) return t;
    if (excess > 0.0) {
      low = t;
    } else {
      high = t;
    }
    double next = t + excess / density(t);
    if (!(next > low && next < high)) next = 0.5 * (low + high);
    if (std::fabs(next - t) <= 1e-15 * next || high - low <= 1e-15 * high) return next;
    t = next;
  }
  return t;
}

double FUpperTail(double f, int d1, int d2) {
  if (d1 < 1 || d2 < 1 || std::isnan(f)) return kNaN;
  if (f <= 0) return 1.0;
  if (std::isinf(f)) return 0.0;
  // P(F > f) = I_{d2/(d2+d1 f)}(d2/2, d1/2).
  return RegularizedBeta(0.5 * d2, 0.5 * d1, d2 / (d2 + d1 * f));
}

}  // namespace marvane
