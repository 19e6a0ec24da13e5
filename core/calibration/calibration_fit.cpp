#include "calibration/calibration_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calibration/calibration_curve.h"
#include "calibration/calibration_quality.h"
#include "calibration/statistics.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The two parameters are told apart by the data only when the columns of J are not
// (nearly) proportional.
bool Determined(const Matrix2& n) {
  if (!(n[0] > 0.0 && n[3] > 0.0)) return false;
  const double correlation2 = n[1] * n[1] / (n[0] * n[3]);
  return 1.0 - correlation2 > 1e-10;
}

std::optional<Curve> FitLine(const Standards& standards) {
  double meanX = 0.0;
  double meanH = 0.0;
  for (const StandardGroup& p : standards.groups) {
    meanX += p.count * p.x;
    meanH += p.count * p.meanH;
  }
  meanX /= standards.points;
  meanH /= standards.points;
  double sxx = 0.0;
  double sxh = 0.0;
  for (const StandardGroup& p : standards.groups) {
    sxx += p.count * (p.x - meanX) * (p.x - meanX);
    sxh += p.count * (p.x - meanX) * (p.meanH - meanH);
  }
  if (!(sxx > 0.0)) return std::nullopt;
  const double slope = sxh / sxx;
  return Curve{CalibrationModel::Nernst, meanH - slope * meanX, slope};
}

struct ExtendedOutcome {
  std::optional<Curve> curve;
  int iterations = 0;
  std::string error;
};

constexpr const char* kTooFewConcentrations =
    "The calibration needs standards of three different concentrations at least: two leave no degree of "
    "freedom for the uncertainties.";

constexpr const char* kExtendedUndetermined =
    "The data do not determine S and K of the extended form: the heights do not bend as "
    "h = S*log10(1 + c/K) does.";

// For a fixed L the best S is linear least squares; its sum of squares as a function of
// L is the profile that the scan for a start samples.
struct ProfilePoint {
  double slope = kNaN;
  double ssr = std::numeric_limits<double>::infinity();
};

// g holds room for one value per group.
ProfilePoint Profile(const Standards& standards, double l, std::span<double> g) {
  double hg = 0.0;
  double gg = 0.0;
  for (std::size_t j = 0; j < g.size(); ++j) {
    const StandardGroup& p = standards.groups[j];
    g[j] = Log10OnePlusPow10(p.x - l);  // h / S at the group
    hg += p.count * p.meanH * g[j];
    gg += p.count * g[j] * g[j];
  }
  const double slope = hg / gg;
  double ssr = standards.withinSquares;
  for (std::size_t j = 0; j < g.size(); ++j) {
    const StandardGroup& p = standards.groups[j];
    const double r = p.meanH - slope * g[j];
    ssr += p.count * r * r;
  }
  return {slope, std::isnan(ssr) ? std::numeric_limits<double>::infinity() : ssr};
}

// The best point of the profile on a grid of 0.05 decades, from which Gauss-Newton finds
// the minimum rather than a far-off one. The profile is sampled at every fourth grid
// point first; the grid between the neighbours of each of those samples that is lower
// than both is then filled in. The curve bends over about two decades of c, so the
// profile does not turn twice within a few tenths of a decade: a minimum lies between
// the neighbours of its lowest sample, and the best point found is the one the whole
// grid gives, at a third of the cost.
Curve ExtendedStart(const Standards& standards, double minX, double maxL) {
  constexpr int kCoarse = 4;
  // Steps of 0.05 decades, fewer over an absurd range so the scan stays short.
  const double from = minX - 6.0;
  const double span = maxL - from;
  const int steps = std::min(1000, static_cast<int>(std::ceil(span / 0.05)));
  std::vector<double> g(standards.groups.size());
  std::vector<ProfilePoint> profile(static_cast<std::size_t>(steps) + 1);
  std::vector<bool> sampled(profile.size(), false);
  auto sample = [&](int i) -> const ProfilePoint& {
    const auto at = static_cast<std::size_t>(i);
    if (!sampled[at]) {
      profile[at] = Profile(standards, from + span * i / steps, g);
      sampled[at] = true;
    }
    return profile[at];
  };
  std::vector<int> coarse;
  for (int i = 0; i < steps; i += kCoarse) coarse.push_back(i);
  coarse.push_back(steps);
  for (int i : coarse) sample(i);
  for (std::size_t k = 0; k < coarse.size(); ++k) {
    const int left = coarse[k == 0 ? k : k - 1];
    const int right = coarse[k + 1 == coarse.size() ? k : k + 1];
    const double ssr = sample(coarse[k]).ssr;
    if (ssr <= sample(left).ssr && ssr <= sample(right).ssr) {
      for (int i = left + 1; i < right; ++i) sample(i);
    }
  }
  // The first of equal sums wins, as in a scan from the lowest L.
  Curve best{CalibrationModel::Extended, 0.0, 0.0};
  double bestSsr = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= steps; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (sampled[at] && profile[at].ssr < bestSsr) {
      bestSsr = profile[at].ssr;
      best = Curve{CalibrationModel::Extended, profile[at].slope, from + span * i / steps};
    }
  }
  return best;
}

ExtendedOutcome FitExtended(const Standards& standards, double minX, double maxX, int maxIterations) {
  // The search stays where the standards can show the bend. With K far above the
  // highest standard the curve is linear in c and fixes only S/K; fifteen decades below
  // the lowest would put that standard some 900 mV above the baseline the extended form
  // is measured from. A fit that ends near either edge chased a minimum at infinity.
  const double lowestL = minX - 15.0;
  const double highestL = maxX + 1.0;
  double scale = standards.withinSquares;  // sum of h^2 over the peaks
  for (const StandardGroup& p : standards.groups) scale += p.count * p.meanH * p.meanH;

  Curve curve = ExtendedStart(standards, minX, highestL);
  double ssr = SumOfSquares(curve, standards);
  double lambda = 1e-3;
  bool converged = false;
  int iteration = 0;
  while (!converged && iteration < maxIterations) {
    ++iteration;
    if (ssr <= 1e-24 * scale) {
      converged = true;  // the curve goes through every point
      break;
    }
    const Matrix2 n = NormalMatrix(curve, standards);
    std::array<double, 2> b{};
    for (const StandardGroup& p : standards.groups) {
      const auto g = curve.Gradient(p.x);
      const double r = p.count * (p.meanH - curve.Height(p.x));
      b[0] += g[0] * r;
      b[1] += g[1] * r;
    }
    if (!(n[0] > 0.0 && n[3] > 0.0)) return {std::nullopt, iteration, kExtendedUndetermined};
    bool accepted = false;
    while (!accepted) {
      const double d0 = n[0] * (1.0 + lambda);
      const double d1 = n[3] * (1.0 + lambda);
      const double det = d0 * d1 - n[1] * n[2];
      const double step0 = (d1 * b[0] - n[1] * b[1]) / det;
      const double step1 = (d0 * b[1] - n[2] * b[0]) / det;
      const Curve trial{CalibrationModel::Extended, curve.p0 + step0, curve.p1 + step1};
      const double trialSsr = std::isfinite(trial.p0) && trial.p1 >= lowestL && trial.p1 <= highestL
                                  ? SumOfSquares(trial, standards)
                                  : std::numeric_limits<double>::infinity();
      if (trialSsr <= ssr) {
        accepted = true;
        const bool smallStep = std::fabs(step0) <= 1e-10 * std::fabs(trial.p0) && std::fabs(step1) <= 1e-10;
        const bool noGain = ssr - trialSsr <= 1e-14 * ssr;
        curve = trial;
        ssr = trialSsr;
        lambda = std::max(lambda / 10.0, 1e-12);
        converged = smallStep || noGain;
      } else {
        lambda *= 10.0;
        // No step however short lowers the sum: the minimum to the last bit.
        if (lambda > 1e16) {
          accepted = true;
          converged = true;
        }
      }
    }
  }
  if (curve.p1 <= lowestL + 1.0 || curve.p1 >= highestL - 0.5 || curve.p0 == 0.0 ||
      !Determined(NormalMatrix(curve, standards))) {
    return {std::nullopt, iteration, kExtendedUndetermined};
  }
  if (!converged) {
    return {std::nullopt, iteration,
            "The extended fit did not converge in " + std::to_string(maxIterations) + " Gauss-Newton steps."};
  }
  return {curve, iteration, {}};
}

CalibrationResult Failure(CalibrationModel model, std::string error) {
  CalibrationResult r;
  r.model = model;
  r.error = std::move(error);
  return r;
}

}  // namespace

CalibrationResult FitCalibration(const Calibration& calibration, const CalibrationOptions& options) {
  const CalibrationModel model = calibration.model;
  std::vector<double> concentrations;
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    for (double h : e.heights) {
      if (!std::isfinite(h)) return Failure(model, EntryLabel(i, e) + " has a peak height that is not a number.");
    }
    if (e.role == CalibrationRole::Check && !(e.concentration > 0.0 && std::isfinite(e.concentration))) {
      return Failure(model, EntryLabel(i, e) + ": a check needs a concentration above 0.");
    }
    if (e.role != CalibrationRole::Standard) continue;
    if (!(e.concentration > 0.0) || !std::isfinite(e.concentration)) {
      return Failure(model, EntryLabel(i, e) + ": a standard needs a concentration above 0.");
    }
    if (e.heights.empty()) return Failure(model, EntryLabel(i, e) + " has no peak heights.");
    concentrations.push_back(e.concentration);
  }
  std::sort(concentrations.begin(), concentrations.end());
  concentrations.erase(std::unique(concentrations.begin(), concentrations.end()), concentrations.end());
  if (static_cast<int>(concentrations.size()) < kMinStandardConcentrations) {
    return Failure(model, kTooFewConcentrations);
  }
  const double minX = std::log10(concentrations.front());
  const double maxX = std::log10(concentrations.back());
  const Standards standards = GroupStandards(calibration.entries, concentrations);

  CalibrationResult result;
  result.model = model;
  Curve curve;
  if (model == CalibrationModel::Nernst) {
    const std::optional<Curve> line = FitLine(standards);
    if (!line) return Failure(model, kTooFewConcentrations);
    if (line->p1 == 0.0)
      return Failure(model, "The heights do not change with the concentration: the line has no slope.");
    curve = *line;
  } else {
    const ExtendedOutcome fit = FitExtended(standards, minX, maxX, options.maxIterations);
    if (!fit.curve) return Failure(model, fit.error);
    curve = *fit.curve;
    result.iterations = fit.iterations;
  }
  if (!std::isfinite(curve.p0) || !std::isfinite(curve.p1)) {
    return Failure(model, "The heights are too large to fit.");
  }

  // Statistics of the fit.
  const int n = standards.points;
  const double ssr = SumOfSquares(curve, standards);
  double meanH = 0.0;
  for (const StandardGroup& p : standards.groups) meanH += p.count * p.meanH;
  meanH /= n;
  double sst = standards.withinSquares;
  for (const StandardGroup& p : standards.groups) sst += p.count * (p.meanH - meanH) * (p.meanH - meanH);
  result.points = n;
  result.degreesOfFreedom = n - 2;
  // Three concentrations at least: n - 2 >= 1.
  result.residualSd = std::sqrt(ssr / (n - 2));
  result.rSquared = sst > 0.0 ? 1.0 - ssr / sst : kNaN;
  const Matrix2 normal = NormalMatrix(curve, standards);
  const double det = normal[0] * normal[3] - normal[1] * normal[2];
  const double s2 = result.residualSd * result.residualSd;
  const Matrix2 covariance{s2 * normal[3] / det, -s2 * normal[1] / det, -s2 * normal[2] / det, s2 * normal[0] / det};
  if (model == CalibrationModel::Nernst) {
    result.intercept = curve.p0;
    result.interceptError = std::sqrt(covariance[0]);
    result.slope = curve.p1;
    result.slopeError = std::sqrt(covariance[3]);
    result.k = kNaN;
    result.kError = kNaN;
  } else {
    result.slope = curve.p0;
    result.slopeError = std::sqrt(covariance[0]);
    result.k = std::pow(10.0, curve.p1);
    result.kError = result.k * kLn10 * std::sqrt(covariance[3]);
    result.intercept = curve.LineIntercept();
    result.interceptError = kNaN;
  }
  result.detectionLimit = std::pow(10.0, (calibration.baselineHeight - curve.LineIntercept()) / curve.Slope());
  const double t = StudentTQuantile(0.975, n - 2);

  result.heights = calibration.analysis.heights;
  AddQualityChecks(calibration, curve, standards, covariance, result);

  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    if (e.role == CalibrationRole::Check || e.role == CalibrationRole::Blank) continue;
    if (e.role == CalibrationRole::Standard) {
      StandardRow row;
      row.entry = i;
      row.concentration = e.concentration;
      row.peaks = static_cast<int>(e.heights.size());
      row.meanHeight = Mean(e.heights);
      const double x = std::log10(e.concentration);
      row.fittedHeight = curve.Height(x);
      row.residual = row.meanHeight - row.fittedHeight;
      for (double h : e.heights) row.peakResiduals.push_back(h - row.fittedHeight);
      result.standards.push_back(std::move(row));
      continue;
    }
    SampleRow row;
    row.entry = i;
    row.name = e.sampleName;
    row.peaks = static_cast<int>(e.heights.size());
    row.meanHeight = row.concentration = row.sd = row.rsdPercent = row.low = row.high = kNaN;
    if (e.heights.empty()) {
      row.note = "No peak heights.";
      result.samples.push_back(std::move(row));
      continue;
    }
    row.sensitivity = SensitivityAt(calibration, result.checks, i);
    std::vector<double> heights = e.heights;
    for (double& h : heights) h /= row.sensitivity;
    row.meanHeight = Mean(heights);
    const std::optional<double> x0 = curve.InverseLog(row.meanHeight);
    if (!x0) {
      row.note = "The height lies at or below the zero of the extended form.";
      result.samples.push_back(std::move(row));
      continue;
    }
    row.concentration = std::pow(10.0, *x0);
    std::vector<double> perPeak;
    for (double h : heights) {
      if (const std::optional<double> x = curve.InverseLog(h)) perPeak.push_back(std::pow(10.0, *x));
    }
    if (perPeak.size() != heights.size()) {
      row.note = "A peak height lies at or below the zero of the extended form; no spread is given.";
    } else if (perPeak.size() >= 2) {
      row.sd = SampleSd(perPeak);
      row.rsdPercent = 100.0 * row.sd / Mean(perPeak);
    }
    const double half = LogHalfWidth(curve, covariance, result.residualSd, t, *x0, row.peaks);
    row.low = std::pow(10.0, *x0 - half);
    row.high = std::pow(10.0, *x0 + half);
    row.belowDetection = row.concentration < result.detectionLimit;
    if (*x0 < minX || *x0 > maxX) {
      if (!row.note.empty()) row.note += " ";
      row.note += "Outside the standards' range: extrapolated.";
    }
    result.samples.push_back(std::move(row));
  }
  result.ok = true;
  return result;
}

namespace {

Curve CurveOf(const CalibrationResult& result) {
  return result.model == CalibrationModel::Nernst
             ? Curve{CalibrationModel::Nernst, result.intercept, result.slope}
             : Curve{CalibrationModel::Extended, result.slope, std::log10(result.k)};
}

}  // namespace

double ConcentrationAt(const CalibrationResult& result, double height) {
  if (!result.ok) return kNaN;
  const std::optional<double> x = CurveOf(result).InverseLog(height);
  return x ? std::pow(10.0, *x) : kNaN;
}

double HeightAtLog(const CalibrationResult& result, double x) {
  if (!result.ok) return kNaN;
  return CurveOf(result).Height(x);
}

}  // namespace marvane
