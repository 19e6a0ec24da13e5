#include "calibration/calibration_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calibration/student_t.h"
#include "units/nernst.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLn10 = 2.302585092994045684;

// The standards' peaks at one concentration. The model depends on c only, so every sum
// of squares over the peaks splits into the peaks' spread about their mean, which no
// curve changes, and count * (mean - h(x))^2: the fit runs over a few groups, not every
// peak.
struct Group {
  double x = 0.0;      // log10(c)
  double count = 0.0;  // peaks
  double meanH = 0.0;  // mV
};

struct Standards {
  std::vector<Group> groups;   // by rising concentration
  double withinSquares = 0.0;  // sum over the peaks of (h - their group's mean)^2
  int points = 0;
};

// log10(1 + 10^u), without overflow for large u.
double Log10OnePlusPow10(double u) {
  if (u > 0) return u + std::log1p(std::pow(10.0, -u)) / kLn10;
  return std::log1p(std::pow(10.0, u)) / kLn10;
}

// c / (K + c) for u = log10(c / K).
double Share(double u) { return 1.0 / (1.0 + std::pow(10.0, -u)); }

// A fitted curve h(x), x = log10(c), with two parameters p0 and p1:
// Nernst a and S; Extended S and L = log10(K).
struct Curve {
  CalibrationModel model = CalibrationModel::Nernst;
  double p0 = 0.0;
  double p1 = 0.0;

  double Slope() const { return model == CalibrationModel::Nernst ? p1 : p0; }
  // The intercept of the Nernstian line (for the extended form its asymptote).
  double LineIntercept() const { return model == CalibrationModel::Nernst ? p0 : -p0 * p1; }

  double Height(double x) const {
    if (model == CalibrationModel::Nernst) return p0 + p1 * x;
    return p0 * Log10OnePlusPow10(x - p1);
  }
  // dh/dp0 and dh/dp1.
  std::array<double, 2> Gradient(double x) const {
    if (model == CalibrationModel::Nernst) return {1.0, x};
    return {Log10OnePlusPow10(x - p1), -p0 * Share(x - p1)};
  }
  // dh/dx: the slope in mV per decade at x.
  double PerDecade(double x) const {
    if (model == CalibrationModel::Nernst) return p1;
    return p0 * Share(x - p1);
  }
  // The x with Height(x) = h; none where the curve never reaches h.
  std::optional<double> InverseLog(double h) const {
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
};

// The standard entries grouped by concentration; concentrations holds the distinct
// ones, sorted.
Standards GroupStandards(std::span<const CalibrationEntry> entries, std::span<const double> concentrations) {
  Standards s;
  s.groups.resize(concentrations.size());
  for (std::size_t j = 0; j < concentrations.size(); ++j) s.groups[j].x = std::log10(concentrations[j]);
  auto groupOf = [&](const CalibrationEntry& e) -> Group& {
    const auto at = std::lower_bound(concentrations.begin(), concentrations.end(), e.concentration);
    return s.groups[static_cast<std::size_t>(at - concentrations.begin())];
  };
  for (const CalibrationEntry& e : entries) {
    if (e.role != CalibrationRole::Standard) continue;
    Group& g = groupOf(e);
    g.count += static_cast<double>(e.heights.size());
    for (double h : e.heights) g.meanH += h;
  }
  for (Group& g : s.groups) {
    g.meanH /= g.count;
    s.points += static_cast<int>(g.count);
  }
  // The spread about the means in a second pass, which keeps it exact where the peaks
  // of a concentration agree.
  for (const CalibrationEntry& e : entries) {
    if (e.role != CalibrationRole::Standard) continue;
    const Group& g = groupOf(e);
    for (double h : e.heights) s.withinSquares += (h - g.meanH) * (h - g.meanH);
  }
  return s;
}

using Matrix2 = std::array<double, 4>;  // row major: m00 m01 m10 m11

// The normal matrix J'J of the curve over the points.
Matrix2 NormalMatrix(const Curve& curve, const Standards& standards) {
  Matrix2 n{};
  for (const Group& p : standards.groups) {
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
  for (const Group& p : standards.groups) {
    const double r = p.meanH - curve.Height(p.x);
    ssr += p.count * r * r;
  }
  return ssr;
}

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
  for (const Group& p : standards.groups) {
    meanX += p.count * p.x;
    meanH += p.count * p.meanH;
  }
  meanX /= standards.points;
  meanH /= standards.points;
  double sxx = 0.0;
  double sxh = 0.0;
  for (const Group& p : standards.groups) {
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
    const Group& p = standards.groups[j];
    g[j] = Log10OnePlusPow10(p.x - l);  // h / S at the group
    hg += p.count * p.meanH * g[j];
    gg += p.count * g[j] * g[j];
  }
  const double slope = hg / gg;
  double ssr = standards.withinSquares;
  for (std::size_t j = 0; j < g.size(); ++j) {
    const Group& p = standards.groups[j];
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
  for (const Group& p : standards.groups) scale += p.count * p.meanH * p.meanH;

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
    for (const Group& p : standards.groups) {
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

double Mean(std::span<const double> values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// The half width of the 95 % interval on log10(c) at x0 for m heights; NaN without an
// error estimate.
double LogHalfWidth(const Curve& curve, const Matrix2& covariance, double s, double t, double x0, int m) {
  const auto g = curve.Gradient(x0);
  const double fitVariance =
      g[0] * g[0] * covariance[0] + 2.0 * g[0] * g[1] * covariance[1] + g[1] * g[1] * covariance[3];
  const double heightVariance = s * s / m + fitVariance;
  return t * std::sqrt(heightVariance) / std::fabs(curve.PerDecade(x0));
}

// The sample standard deviation (n - 1); NaN for fewer than two values.
double SampleSd(std::span<const double> values) {
  if (values.size() < 2) return kNaN;
  const double mean = Mean(values);
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

// What the checks say the heights at entry index have drifted by, in mV: between two
// checks their deviations interpolated by position, after the last one its deviation,
// before the first none.
double DriftAt(const Calibration& calibration, const std::vector<CheckRow>& checks, std::size_t index) {
  if (calibration.drift != DriftCorrection::Checks) return 0.0;
  const CheckRow* before = nullptr;
  const CheckRow* after = nullptr;
  for (const CheckRow& c : checks) {
    if (!std::isfinite(c.deviation)) continue;
    if (c.entry < index) before = &c;
    if (c.entry > index && !after) after = &c;
  }
  if (!before) return 0.0;
  if (!after) return before->deviation;
  const double share = static_cast<double>(index - before->entry) / static_cast<double>(after->entry - before->entry);
  return before->deviation + share * (after->deviation - before->deviation);
}

std::string PeakCount(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The slope check, the lack-of-fit test, the checks, the blanks' limit of detection, the
// carry-over and the warnings about the peaks found: all that the fit itself does not need.
void AddQualityChecks(const Calibration& calibration, const Curve& curve, const Standards& standards,
                      CalibrationResult& result) {
  result.nernstSlope = NernstSlope(calibration.temperature, calibration.charge);
  result.slopePercent = 100.0 * result.slope / result.nernstSlope;
  result.slopePass =
      result.slopePercent >= calibration.slopeLowPercent && result.slopePercent <= calibration.slopeHighPercent;

  LackOfFit& lof = result.lackOfFit;
  const int groups = static_cast<int>(standards.groups.size());
  lof.dfLackOfFit = groups - 2;
  lof.dfPureError = standards.points - groups;
  lof.f = lof.p = kNaN;
  if (lof.dfLackOfFit >= 1 && lof.dfPureError >= 1) {
    lof.tested = true;
    const double pureError = standards.withinSquares;
    const double lackOfFit = std::max(0.0, SumOfSquares(curve, standards) - pureError);
    if (pureError > 0) {
      lof.f = (lackOfFit / lof.dfLackOfFit) / (pureError / lof.dfPureError);
      lof.p = FUpperTail(lof.f, lof.dfLackOfFit, lof.dfPureError);
    } else {
      lof.f = lackOfFit > 0 ? std::numeric_limits<double>::infinity() : kNaN;
      lof.p = lackOfFit > 0 ? 0.0 : kNaN;
    }
    lof.flagged = lof.p < kLackOfFitAlpha;
  }

  const double direction = curve.PerDecade(standards.groups.back().x) < 0 ? -1.0 : 1.0;
  std::vector<double> blanks;
  bool anyBlank = false;
  bool anyCheck = false;
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string label = EntryLabel(i, e);
    const int injections = e.injections;
    const int peaks = static_cast<int>(e.heights.size());
    // A blank of plain carrier shows no peak at its injections: fewer peaks are what it
    // should give, and the blanks' own warning below says when they leave no limit.
    const bool blankWithFewer = e.role == CalibrationRole::Blank && peaks < injections;
    if (e.peakNumbers.empty() && injections > 0 && peaks != injections && !blankWithFewer) {
      result.warnings.push_back(label + ": " + PeakCount(injections, "injection", "injections") + ", " +
                                PeakCount(peaks, "peak", "peaks") +
                                (peaks < injections ? ": peaks merged?" : ": noise taken for peaks?"));
    }
    if (e.role == CalibrationRole::Blank) {
      anyBlank = true;
      blanks.insert(blanks.end(), e.heights.begin(), e.heights.end());
    }
    if (e.role == CalibrationRole::Check) {
      anyCheck = true;
      CheckRow row;
      row.entry = i;
      row.name = e.sampleName;
      row.concentration = e.concentration;
      row.peaks = peaks;
      row.meanHeight = row.deviation = row.found = row.recoveryPercent = kNaN;
      if (peaks > 0) {
        row.meanHeight = Mean(e.heights);
        row.deviation = row.meanHeight - curve.Height(std::log10(e.concentration));
        const std::optional<double> x = curve.InverseLog(row.meanHeight);
        row.found = x ? std::pow(10.0, *x) : kNaN;
        row.recoveryPercent = 100.0 * row.found / e.concentration;
      }
      row.pass = std::fabs(row.recoveryPercent - 100.0) <= calibration.checkLimitPercent;
      result.checks.push_back(std::move(row));
    }
    // Carry-over from the entry before, when that one stood higher on the curve.
    if (i == 0 || peaks < 2 || calibration.entries[i - 1].heights.empty()) continue;
    const double step = Mean(calibration.entries[i - 1].heights) - Mean(e.heights);
    if (!(step * direction > 0)) continue;
    const double others = Mean(std::span<const double>(e.heights).subspan(1));
    CarryOverRow carry;
    carry.entry = i;
    carry.name = e.sampleName.empty() ? label : e.sampleName;
    carry.percent = 100.0 * (e.heights.front() - others) / step;
    carry.flagged = carry.percent > kCarryOverLimitPercent;
    result.carryOver.push_back(carry);
  }
  result.blankDetectionLimit = kNaN;
  const double blankSd = SampleSd(blanks);
  if (std::isfinite(blankSd)) {
    if (const std::optional<double> x = curve.InverseLog(Mean(blanks) + 3.0 * blankSd * direction))
      result.blankDetectionLimit = std::pow(10.0, *x);
  } else if (anyBlank) {
    result.warnings.push_back("The blanks have fewer than two peaks: no limit of detection from them.");
  }
  if (calibration.drift == DriftCorrection::Checks && !anyCheck) {
    result.warnings.push_back("Drift correction by the checks is asked for, but there are no checks.");
  }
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
  for (const Group& p : standards.groups) meanH += p.count * p.meanH;
  meanH /= n;
  double sst = standards.withinSquares;
  for (const Group& p : standards.groups) sst += p.count * (p.meanH - meanH) * (p.meanH - meanH);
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
  AddQualityChecks(calibration, curve, standards, result);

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
    row.driftCorrection = DriftAt(calibration, result.checks, i);
    std::vector<double> heights = e.heights;
    for (double& h : heights) h -= row.driftCorrection;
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
      const double mean = Mean(perPeak);
      double squares = 0.0;
      for (double c : perPeak) squares += (c - mean) * (c - mean);
      row.sd = std::sqrt(squares / static_cast<double>(perPeak.size() - 1));
      row.rsdPercent = 100.0 * row.sd / mean;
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
