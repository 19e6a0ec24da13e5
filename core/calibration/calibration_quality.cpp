#include "calibration/calibration_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "calibration/statistics.h"
#include "units/nernst.h"
#include "units/value_text.h"

namespace marvane {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string PeakCount(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The numbers in rising order as a reader lists them: "2", "2–3", "1, 3–5".
std::string NumberList(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[i]);
    if (last > i) text += "\xE2\x80\x93" + std::to_string(numbers[last]);
    i = last + 1;
  }
  return text;
}

std::string EntryName(std::size_t index, const CalibrationEntry& entry) {
  return entry.sampleName.empty() ? EntryLabel(index, entry) : entry.sampleName;
}

// What the peaks found say beyond their heights: injections whose cycle held no peak, a
// count of peaks that differs from the injections, peaks standing on a tail.
void PeakWarnings(const Calibration& calibration, CalibrationResult& result) {
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string label = EntryLabel(i, e);
    const int injections = e.injections;
    const int peaks = static_cast<int>(e.heights.size());
    // A blank of plain carrier shows no peak at its injections: fewer peaks are what it
    // should give, and the blanks' own warning says when they leave no limit.
    const bool blank = e.role == CalibrationRole::Blank;
    if (!e.emptyInjections.empty() && !blank) {
      const bool one = e.emptyInjections.size() == 1;
      result.warnings.push_back(label + ": " + (one ? "injection " : "injections ") + NumberList(e.emptyInjections) +
                                (one ? " holds no peak" : " hold no peak"));
    } else if (e.peakNumbers.empty() && injections > 0 && peaks != injections && !(blank && peaks < injections)) {
      result.warnings.push_back(label + ": " + PeakCount(injections, "injection", "injections") + ", " +
                                PeakCount(peaks, "peak", "peaks") +
                                (peaks < injections ? ": peaks merged?" : ": noise taken for peaks?"));
    }
    // A blank's values lie near zero, and no share of them tells a tail.
    if (calibration.analysis.heights != HeightRule::Baseline || blank || e.places.size() != e.heights.size()) continue;
    TailRow tail;
    tail.entry = i;
    tail.name = EntryName(i, e);
    for (std::size_t k = 0; k < e.heights.size(); ++k) {
      const double excess = e.places[k].excess;
      if (!e.places[k].decaying || !(excess > kOnTailSharePercent / 100.0 * std::fabs(e.heights[k]))) continue;
      tail.peaks.push_back(e.peakNumbers.empty() ? static_cast<int>(k) + 1 : e.peakNumbers[k]);
      tail.excess = std::max(tail.excess, excess);
    }
    if (tail.peaks.empty()) continue;
    const bool one = tail.peaks.size() == 1;
    const bool rising = std::all_of(e.heights.begin(), e.heights.end(), [](double h) { return h >= 0; });
    result.warnings.push_back((one ? "peak " : "peaks ") + NumberList(tail.peaks) + " of " + tail.name +
                              (one ? " starts " : " start ") + FixedText(tail.excess, 0, 1) + " mV " +
                              (rising ? "above" : "below") + " the carrier: lengthen the cycle");
    result.tails.push_back(std::move(tail));
  }
}

}  // namespace

double SensitivityAt(const Calibration& calibration, const std::vector<CheckRow>& checks, std::size_t index) {
  if (calibration.drift != DriftCorrection::Checks) return 1.0;
  const auto& entries = calibration.entries;
  std::vector<const CheckRow*> usable;
  for (const CheckRow& c : checks)
    if (std::isfinite(c.sensitivity) && c.sensitivity > 0) usable.push_back(&c);
  const auto timed = [&](std::size_t i) { return entries[i].startTime.has_value(); };
  bool byTime = timed(index);
  for (const CheckRow* c : usable) byTime = byTime && timed(c->entry);
  // Where an entry stands in the day: its run's start, else its place in the order measured.
  const auto when = [&](std::size_t i) { return byTime ? *entries[i].startTime : static_cast<double>(i); };
  const CheckRow* before = nullptr;
  const CheckRow* after = nullptr;
  for (const CheckRow* c : usable) {
    if (when(c->entry) < when(index) && (!before || when(c->entry) >= when(before->entry))) before = c;
    if (when(c->entry) > when(index) && (!after || when(c->entry) < when(after->entry))) after = c;
  }
  if (!before) return 1.0;
  if (!after) return before->sensitivity;
  const double share = (when(index) - when(before->entry)) / (when(after->entry) - when(before->entry));
  return before->sensitivity + share * (after->sensitivity - before->sensitivity);
}

double BlankDetectionLimit(std::span<const double> blanks, const Curve& curve, const Matrix2& covariance,
                           double direction) {
  const double sd = SampleSd(blanks);
  if (!std::isfinite(sd)) return kNaN;
  const int n = static_cast<int>(blanks.size());
  // t(1 - alpha) + t(1 - beta) for the blanks' degrees of freedom.
  const double factor = StudentTQuantile(1.0 - kBlankAlpha, n - 1) + StudentTQuantile(1.0 - kBlankBeta, n - 1);
  const double blankVariance = sd * sd * (1.0 + 1.0 / n);
  const double mean = Mean(blanks);
  // The curve's uncertainty is taken at the limit itself, which it moves: a few rounds
  // from the limit without it settle the fixed point.
  double x = kNaN;
  double curveVariance = 0.0;
  for (int round = 0; round < 50; ++round) {
    const std::optional<double> next =
        curve.InverseLog(mean + direction * factor * std::sqrt(blankVariance + curveVariance));
    if (!next) return kNaN;
    const bool settled = std::fabs(*next - x) <= 1e-13 * std::max(1.0, std::fabs(*next));
    x = *next;
    if (settled) break;
    curveVariance = FitHeightVariance(curve, covariance, x);
    if (!std::isfinite(curveVariance)) curveVariance = 0.0;
  }
  return std::pow(10.0, x);
}

void AddQualityChecks(const Calibration& calibration, const Curve& curve, const Standards& standards,
                      const Matrix2& covariance, CalibrationResult& result) {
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
    lof.sizePercent = 0.0;
    for (const StandardGroup& g : standards.groups) {
      const double found = curve.ConcentrationAt(g.meanH);
      const double deviation = 100.0 * std::fabs(found / std::pow(10.0, g.x) - 1.0);
      lof.sizePercent = std::isfinite(deviation) ? std::max(lof.sizePercent, deviation) : kNaN;
      if (!std::isfinite(lof.sizePercent)) break;
    }
    // A size that cannot be told (a mean with no concentration) is as large as can be.
    lof.flagged = lof.p < kLackOfFitAlpha && !(lof.sizePercent <= kLackOfFitSizePercent);
  }

  PeakWarnings(calibration, result);
  const double direction = curve.PerDecade(standards.groups.back().x) < 0 ? -1.0 : 1.0;
  std::vector<double> blanks;
  bool anyBlank = false;
  bool anyCheck = false;
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& e = calibration.entries[i];
    const std::string label = EntryLabel(i, e);
    const int peaks = static_cast<int>(e.heights.size());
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
      row.meanHeight = row.deviation = row.sensitivity = row.found = row.recoveryPercent = kNaN;
      if (peaks > 0) {
        row.meanHeight = Mean(e.heights);
        const double fitted = curve.Height(std::log10(e.concentration));
        row.deviation = row.meanHeight - fitted;
        row.sensitivity = row.meanHeight / fitted;
        const std::optional<double> x = curve.InverseLog(row.meanHeight);
        row.found = x ? std::pow(10.0, *x) : kNaN;
        row.recoveryPercent = 100.0 * row.found / e.concentration;
      }
      row.pass = std::fabs(row.recoveryPercent - 100.0) <= calibration.checkLimitPercent;
      result.checks.push_back(std::move(row));
    }
    // Carry-over from the entry before, when that one stood at a higher concentration.
    if (i == 0 || peaks < 2 || calibration.entries[i - 1].heights.empty()) continue;
    const CalibrationEntry& before = calibration.entries[i - 1];
    const double high = curve.ConcentrationAt(Mean(before.heights));
    const double own = curve.ConcentrationAt(Mean(std::span<const double>(e.heights).subspan(1)));
    const double first = curve.ConcentrationAt(e.heights.front());
    if (!(high > own) || !std::isfinite(high) || !std::isfinite(own) || !std::isfinite(first)) continue;
    CarryOverRow carry;
    carry.entry = i;
    carry.name = EntryName(i, e);
    carry.after = i - 1;
    carry.afterName = EntryName(i - 1, before);
    carry.percent = 100.0 * (first - own) / (high - own);
    carry.flagged = carry.percent > calibration.carryOverLimitPercent;
    result.carryOver.push_back(carry);
  }
  result.blankDetectionLimit = BlankDetectionLimit(blanks, curve, covariance, direction);
  if (anyBlank && blanks.size() < 2) {
    result.warnings.push_back("The blanks have fewer than two values: no limit of detection from them.");
  }
  if (calibration.drift == DriftCorrection::Checks && !anyCheck) {
    result.warnings.push_back("Drift correction by the checks is asked for, but there are no checks.");
  }
}

}  // namespace marvane
