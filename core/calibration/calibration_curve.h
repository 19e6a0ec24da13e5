#pragma once
// The fitted curve of a calibration and the standards it is fitted to, as the fit and the
// quality checks share them (calibration_fit.cpp, calibration_quality.cpp).
//
// The standards' peaks are grouped by concentration. The models depend on c only, so
// every sum of squares over the peaks splits into the peaks' spread about their group's
// mean, which no curve changes, and count * (mean - h(x))^2: the fit runs over a few
// groups, not every peak.

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "calibration/calibration.h"

namespace marvane {

inline constexpr double kLn10 = 2.302585092994045684;

// The standards' peaks at one concentration.
struct StandardGroup {
  double x = 0.0;      // log10(c)
  double count = 0.0;  // peaks
  double meanH = 0.0;  // mV
};

struct Standards {
  std::vector<StandardGroup> groups;  // by rising concentration
  double withinSquares = 0.0;         // sum over the peaks of (h - their group's mean)^2
  int points = 0;
};

// The standard entries grouped by concentration; concentrations holds the distinct
// ones, sorted.
Standards GroupStandards(std::span<const CalibrationEntry> entries, std::span<const double> concentrations);

// log10(1 + 10^u), without overflow for large u.
double Log10OnePlusPow10(double u);

// A fitted curve h(x), x = log10(c), with two parameters p0 and p1:
// Nernst a and S; Extended S and L = log10(K).
struct Curve {
  CalibrationModel model = CalibrationModel::Nernst;
  double p0 = 0.0;
  double p1 = 0.0;

  double Slope() const { return model == CalibrationModel::Nernst ? p1 : p0; }
  // The intercept of the Nernstian line (for the extended form its asymptote).
  double LineIntercept() const { return model == CalibrationModel::Nernst ? p0 : -p0 * p1; }
  double Height(double x) const;
  // dh/dp0 and dh/dp1.
  std::array<double, 2> Gradient(double x) const;
  // dh/dx: the slope in mV per decade at x.
  double PerDecade(double x) const;
  // The x with Height(x) = h; none where the curve never reaches h.
  std::optional<double> InverseLog(double h) const;
  // The concentration at the height h; NaN where the curve never reaches it.
  double ConcentrationAt(double h) const;
};

using Matrix2 = std::array<double, 4>;  // row major: m00 m01 m10 m11

// The normal matrix J'J of the curve over the points.
Matrix2 NormalMatrix(const Curve& curve, const Standards& standards);

double SumOfSquares(const Curve& curve, const Standards& standards);

// The half width of the 95 % interval on log10(c) at x0 for m heights; NaN without an
// error estimate. s is the residual standard deviation, t the t factor, covariance that
// of the parameters.
double LogHalfWidth(const Curve& curve, const Matrix2& covariance, double s, double t, double x0, int m);

// The variance of the fitted height at x0 from the parameters' covariance.
double FitHeightVariance(const Curve& curve, const Matrix2& covariance, double x0);

}  // namespace marvane
