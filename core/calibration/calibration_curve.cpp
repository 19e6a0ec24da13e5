#include "calibration/calibration_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marvane {

namespace {

// c / (K + c) for u = log10(c / K).
double Share(double u) { return 1.0 / (1.0 + std::pow(10.0, -u)); }

}  // namespace

double Log10OnePlusPow10(double u) {
  if (u > 0) return u + std::log1p(std::pow(10.0, -u)) / kLn10;
  return std::log1p(std::pow(10.0, u)) / kLn10;
}

Standards GroupStandards(std::span<const CalibrationEntry> entries, std::span<const double> concentrations) {
  Standards s;
  s.groups.resize(concentrations.size());
  for (std::size_t j = 0; j < concentrations.size(); ++j) s.groups[j].x = std::log10(concentrations[j]);
  auto groupOf = [&](const CalibrationEntry& e) -> StandardGroup& {
    const auto at = std::lower_bound(concentrations.begin(), concentrations.end(), e.concentration);
    return s.groups[static_cast<std::size_t>(at - concentrations.begin())];
  };
  for (const CalibrationEntry& e : entries) {
    if (e.role != CalibrationRole::Standard) continue;
    StandardGroup& g = groupOf(e);
    g.count += static_cast<double>(e.heights.size());
    for (double h : e.heights) g.meanH += h;
  }
  for (StandardGroup& g : s.groups) {
    g.meanH /= g.count;
    s.points += static_cast<int>(g.count);
  }
  // The spread about the means in a second pass, which keeps it exact where the peaks
  // of a concentration agree.
  for (const CalibrationEntry& e : entries) {
    if (e.role != CalibrationRole::Standard) continue;
    const StandardGroup& g = groupOf(e);
    for (double h : e.heights) s.withinSquares += (h - g.meanH) * (h - g.meanH);
  }
  return s;
}

double Curve::Height(double x) const {
  if (model == CalibrationModel::Nernst) return p0 + p1 * x;
  return p0 * Log10OnePlusPow10(x - p1);
}

std::array<double, 2> Curve::Gradient(double x) const {
  if (model == CalibrationModel::Nernst) return {1.0, x};
  return {Log10OnePlusPow10(x - p1), -p0 * Share(x - p1)};
}

double Curve::PerDecade(double x) const {
  if (model == CalibrationModel::Nernst) return p1;
  return p0 * Share(x - p1);
}

std::optional<double> Curve::InverseLog(double h) const {
  if (model == CalibrationModel::Nernst) {
    if (p1 == 0.0) return std::nullopt;
    return (h - p0) / p1;
  }
  if (p0 == 0.0) return std::nullopt;
  const double v = h / p0;  // log10(1 + c/K)
  if (!(v > 0.0)) return std::nullopt;
  // log10(10^v - 1), written so that neither a large nor a small v loses it.
  if (v > 1.0) return p1 + v + std::log1p(-std::pow(10.0, -v)) / kLn10;
  return p1 + std::log10(std::expm1(v * kLn10));
}

double Curve::ConcentrationAt(double h) const {
  const std::optional<double> x = InverseLog(h);
  return x ? std::pow(10.0, *x) : std::numeric_limits<double>::quiet_NaN();
}

Matrix2 NormalMatrix(const Curve& curve, const Standards& standards) {
  Matrix2 n{};
  for (const StandardGroup& p : standards.groups) {
    const auto g = curve.Gradient(p.x);
    n[0] += p.count * g[0] * g[0];
    n[1] += p.count * g[0] * g[1];
    n[3] += p.count * g[1] * g[1];
  }
  n[2] = n[1];
  return n;
}

double SumOfSquares(const Curve& curve, const Standards& standards) {
  double ssr = standards.withinSquares;
  for (const StandardGroup& p : standards.groups) {
    const double r = p.meanH - curve.Height(p.x);
    ssr += p.count * r * r;
  }
  return ssr;
}

double FitHeightVariance(const Curve& curve, const Matrix2& covariance, double x0) {
  const auto g = curve.Gradient(x0);
  return g[0] * g[0] * covariance[0] + 2.0 * g[0] * g[1] * covariance[1] + g[1] * g[1] * covariance[3];
}

double LogHalfWidth(const Curve& curve, const Matrix2& covariance, double s, double t, double x0, int m) {
  const double heightVariance = s * s / m + FitHeightVariance(curve, covariance, x0);
  return t * std::sqrt(heightVariance) / std::fabs(curve.PerDecade(x0));
}

}  // namespace marvane
