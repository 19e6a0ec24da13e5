#include "analysis/peak_analysis.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/fixed_append.h"

namespace marvane {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr std::size_t kFitPoints = 3;

// Hi and Lo are 1.2 and 0.8 times the cut-off level, in percent of the axis magnitude.
constexpr double kHighFactor = 0.012;
constexpr double kLowFactor = 0.008;

// The walks move one point at a time from a start point towards a bound and end at the
// first point reached for which stop(i) holds, or at the bound. A walk that starts at its
// bound or beyond it takes one step. A walk whose first step would leave the series stays
// at its start point, so no point outside the series is ever read.
template <typename Stop>
std::size_t WalkRight(std::size_t from, std::size_t bound, std::size_t n, Stop stop) {
  std::size_t i = from;
  if (i + 1 >= n) return i;
  do {
    ++i;
  } while (!stop(i) && i < bound);
  return i;
}

template <typename Stop>
std::size_t WalkLeft(std::size_t from, std::size_t bound, Stop stop) {
  std::size_t i = from;
  if (i == 0) return i;
  do {
    --i;
  } while (!stop(i) && i > bound);
  return i;
}

// The shifted potential and the time of each point, read from the series' doubles.
class Samples {
 public:
  Samples(const PointSeries& series, double shift)
      : times_(series.times().data()), potentials_(series.potentials().data()), n_(series.size()), shift_(shift) {}
  std::size_t size() const { return n_; }
  double u(std::size_t i) const { return potentials_[i] + shift_; }
  double t(std::size_t i) const { return times_[i]; }

  // The first point from `from` on whose shifted potential lies beyond +-high, or size().
  // The points are looked at in blocks first, each block without a branch, so that the
  // long stretches of baseline between peaks cost little more than reading them; the
  // block with such a point is then looked at point by point. The same comparison either
  // way: the magnitude of the same sum, beyond high (never for a NaN).
  std::size_t FirstBeyond(std::size_t from, double high) const {
    std::size_t i = from;
#if defined(__SSE2__)
    constexpr std::size_t kBlock = 16;
    const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d shift = _mm_set1_pd(shift_);
    const __m128d limit = _mm_set1_pd(high);
    const auto beyond = [&](std::size_t k) {
      const __m128d u = _mm_add_pd(_mm_loadu_pd(potentials_ + k), shift);
      return _mm_cmpgt_pd(_mm_and_pd(u, magnitudeBits), limit);
    };
    for (; i + kBlock <= n_; i += kBlock) {
      const __m128d any =
          _mm_or_pd(_mm_or_pd(_mm_or_pd(beyond(i), beyond(i + 2)), _mm_or_pd(beyond(i + 4), beyond(i + 6))),
                    _mm_or_pd(_mm_or_pd(beyond(i + 8), beyond(i + 10)), _mm_or_pd(beyond(i + 12), beyond(i + 14))));
      if (_mm_movemask_pd(any) != 0) break;
    }
#endif
    for (; i < n_; ++i)
      if (std::fabs(u(i)) > high) return i;
    return n_;
  }

 private:
  const double* times_;
  const double* potentials_;
  std::size_t n_;
  double shift_;
};

// Gauss-Jordan elimination with partial pivoting of the 3 x 4 augmented system; column 3
// ends up holding the solution. On equal magnitudes the lower row is the pivot.
bool SolveInPlace(std::array<std::array<double, 4>, 3>& m) {
  for (std::size_t p = 0; p < 3; ++p) {
    std::size_t pivot = p;
    for (std::size_t r = p + 1; r < 3; ++r)
      if (std::fabs(m[r][p]) >= std::fabs(m[pivot][p])) pivot = r;
    if (m[pivot][p] == 0) return false;
    // A row is swapped only with another (a swap in place would only hold up the loads
    // that follow it).
    if (pivot != p)
      for (std::size_t c = p; c < 4; ++c) std::swap(m[pivot][c], m[p][c]);
    const double divisor = m[p][p];
    for (std::size_t c = p; c < 4; ++c) m[p][c] /= divisor;
    for (std::size_t r = 0; r < 3; ++r) {
      if (r == p) continue;
      const double factor = m[r][p];
      for (std::size_t c = p; c < 4; ++c) m[r][c] -= factor * m[p][c];
    }
  }
  return true;
}

PeakFitResult FitVertex(const Samples& s, std::size_t maxIndex) {
  const std::size_t n = s.size();
  const double uMax = s.u(maxIndex);
  const double tMax = s.t(maxIndex);
  // Signed comparisons: for a downward peak the walks stop at the first point at or
  // below half the (negative) maximum, as a rule its neighbours.
  const double half = uMax / 2;
  const auto atOrBelowHalf = [&](std::size_t i) { return s.u(i) <= half; };
  std::size_t left = WalkLeft(maxIndex, 1, atOrBelowHalf);
  std::size_t right = WalkRight(maxIndex, n < 2 ? 0 : n - 2, n, atOrBelowHalf);
  // A parabola needs three points: where one walk is blocked by the end of the series
  // (a maximum at the first or last point), the other one goes on.
  while (right - left + 1 < kFitPoints && left > 0) --left;
  while (right - left + 1 < kFitPoints && right + 1 < n) ++right;
  PeakFitResult result;
  result.firstIndex = left;
  result.lastIndex = right;
  if (right - left + 1 < kFitPoints) return result;  // Degenerate: the series is too short

  double s4 = 0, s3 = 0, s2 = 0, s1 = 0, s0 = 0, t2 = 0, t1 = 0, t0 = 0;
  for (std::size_t i = left; i <= right; ++i) {
    const double x = s.t(i) - tMax;
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double x4 = x3 * x;
    const double u = s.u(i);
    s4 += x4;
    s3 += x3;
    s2 += x2;
    s1 += x;
    s0 += 1;
    t2 += u * x2;
    t1 += u * x;
    t0 += u;
  }
  std::array<std::array<double, 4>, 3> m = {{{s4, s3, s2, t2}, {s3, s2, s1, t1}, {s2, s1, s0, t0}}};
  // Three or more points with a singular system: the points share fewer than three times.
  if (!SolveInPlace(m)) {
    result.outcome = PeakFitOutcome::Failed;
    return result;
  }
  const double a = m[0][3];
  const double b = m[1][3];
  const double c = m[2][3];
  // A straight line has no vertex; a leading coefficient so small that the vertex
  // overflows has none that can be shown.
  if (a == 0) return result;
  const PeakVertex vertex{tMax - b / (2 * a), c - b * b / (4 * a)};
  if (!std::isfinite(vertex.time) || !std::isfinite(vertex.height)) return result;
  // A vertex beyond the fitted points is an extrapolation (a rising or falling flank, a
  // nearly straight run of points), no peak the data show.
  if (vertex.time < s.t(left) || vertex.time > s.t(right)) return result;
  result.outcome = PeakFitOutcome::Fitted;
  result.vertex = vertex;
  return result;
}

// The signed trapezoid area from the maximum out to the first sample at or beyond the
// edge of the window on each side.
double WindowArea(const Samples& s, std::size_t maxIndex, double peakTime, double peakWidth) {
  const std::size_t n = s.size();
  double area = 0;
  double tPrev = s.t(maxIndex);
  double uPrev = s.u(maxIndex);
  const double rightEdge = peakTime + peakWidth / 2;
  WalkRight(maxIndex, n - 1, n, [&](std::size_t i) {
    const double t = s.t(i);
    const double u = s.u(i);
    area += (t - tPrev) * (uPrev + u) / 2;
    tPrev = t;
    uPrev = u;
    return t >= rightEdge;
  });
  tPrev = s.t(maxIndex);
  uPrev = s.u(maxIndex);
  const double leftEdge = peakTime - peakWidth / 2;
  WalkLeft(maxIndex, 1, [&](std::size_t i) {
    const double t = s.t(i);
    const double u = s.u(i);
    area += (tPrev - t) * (uPrev + u) / 2;
    tPrev = t;
    uPrev = u;
    return t <= leftEdge;
  });
  return area;
}

void AppendHeader(std::string& out, const AxisRange& timeAxis, const AxisRange& potentialAxis, const AreaUnit& unit) {
  out += "Peak\tTime\tHeight\tArea";
  out += kLineEnd;
  out.append("number\t[").append(timeAxis.unitName).append("]\t[").append(potentialAxis.unitName);
  out.append("]\t[").append(unit.name).append("]");
  out += kLineEnd;
  out += "---------\t---------\t---------\t---------";
  out += kLineEnd;
}

void AppendRow(std::string& out, const Peak& peak, const AxisRange& timeAxis, const AxisRange& potentialAxis) {
  const double time = peak.time / timeAxis.unitFactor;
  const double height = peak.height / potentialAxis.unitFactor;
  const int areaDecimals = AreaDecimals(peak.area);
  // The row is put together in a buffer and appended whole; a value only FixedText can
  // write takes the row the long way.
  char row[12 + 3 * (kFixedTextRoom + 1) + 2];
  char* end = std::to_chars(row, row + 12, peak.number).ptr;
  *end++ = '\t';
  end = WriteFixedText(end, time, 0, timeAxis.decimals);
  if (end != nullptr) {
    *end++ = '\t';
    end = WriteFixedText(end, height, 0, potentialAxis.decimals);
  }
  if (end != nullptr) {
    *end++ = '\t';
    end = WriteFixedText(end, peak.area, 0, areaDecimals);
  }
  if (end != nullptr) {
    *end++ = '\r';
    *end++ = '\n';
    out.append(row, end);
    return;
  }
  out += std::to_string(peak.number);
  out += '\t';
  AppendFixedText(out, time, 0, timeAxis.decimals);
  out += '\t';
  AppendFixedText(out, height, 0, potentialAxis.decimals);
  out += '\t';
  AppendFixedText(out, peak.area, 0, areaDecimals);
  out += kLineEnd;
}

}  // namespace

ReportParameters ReportParametersOf(const DisplaySettings& display) {
  return {display.peakWidth.ToDouble(), display.cutOffLevel.ToDouble(),
          static_cast<std::uint16_t>(display.peakHeightMethod.get())};
}

void StoreReportParameters(const ReportParameters& parameters, DisplaySettings& display) {
  display.peakWidth = Real48::Saturating(parameters.peakWidth);
  display.cutOffLevel = Real48::Saturating(parameters.cutOffLevel);
  display.peakHeightMethod.set(static_cast<std::int16_t>(parameters.peakHeightMethod));
}

bool ParseReportValue(std::string_view text, double& value) {
  double parsed = 0;
  if (!ParseNumber(text, parsed)) return false;
  // A value too small for a Real48 is held as 0 and refused as such.
  parsed = RoundToReal48(parsed);
  if (!(parsed > 0)) return false;
  value = parsed;
  return true;
}

AreaUnit AreaUnitFor(double magnitude) {
  static const double kMilli = RoundToReal48(0.001);
  static const double kMicro = RoundToReal48(0.000001);
  if (magnitude >= 1) return {"Vs", 1};
  if (magnitude >= 0.001) return {"mVs", kMilli};
  return {"uVs", kMicro};
}

int AreaDecimals(double area) {
  const double magnitude = std::fabs(area);
  if (magnitude > 1000) return 0;
  if (magnitude > 100) return 1;
  if (magnitude > 10) return 2;
  if (magnitude > 1) return 3;
  return 4;
}

PeakFitResult PeakFit(const PointSeries& series, double potentialShift, std::size_t maxIndex) {
  if (maxIndex >= series.size()) return {};
  return FitVertex(Samples(series, potentialShift), maxIndex);
}

PeakReport AnalysePeaks(const PointSeries& series, double potentialShift, const AxisRange& timeAxis,
                        const AxisRange& potentialAxis, const ReportParameters& parameters) {
  PeakReport report;
  const Samples s(series, potentialShift);
  const std::size_t n = s.size();
  if (n == 0) {
    report.outcome = PeakAnalysisOutcome::NoData;
    report.text = kNoDataText;
    return report;
  }
  const double magnitude = potentialAxis.magnitude;
  report.areaUnit = AreaUnitFor(magnitude);
  const double high = parameters.cutOffLevel * kHighFactor * magnitude;
  const double low = parameters.cutOffLevel * kLowFactor * magnitude;
  const bool calculated = parameters.peakHeightMethod == kPeakHeightCalculated;

  // The header and about 30 characters a peak, for some 60 peaks; the text grows as far
  // as more peaks need.
  report.text.reserve(2048);
  AppendHeader(report.text, timeAxis, potentialAxis, report.areaUnit);

  // The scan begins at index 1: point 0 never starts a peak, and a series of one point
  // has no peak. After a peak it goes on from the point after the peak's end.
  std::size_t j = 1;
  while ((j = s.FirstBeyond(j, high)) < n) {
    Peak peak;
    peak.number = static_cast<int>(report.peaks.size()) + 1;
    peak.startIndex = j;
    peak.maxIndex = j;
    double uMax = s.u(j);
    // The peak holds until the first point below Lo (hysteresis) or the end of the
    // series; on equal magnitudes the earlier point stays the maximum.
    j = WalkRight(j, n - 1, n, [&](std::size_t i) {
      const double u = s.u(i);
      if (std::fabs(u) > std::fabs(uMax)) {
        uMax = u;
        peak.maxIndex = i;
      }
      return std::fabs(u) < low;
    });
    peak.endIndex = j;

    peak.time = s.t(peak.maxIndex);
    peak.height = uMax;
    if (calculated) {
      const PeakFitResult fit = FitVertex(s, peak.maxIndex);
      if (fit.outcome == PeakFitOutcome::Failed) {
        // The rows found so far stand; the failure ends the table.
        report.outcome = PeakAnalysisOutcome::CalculationError;
        report.text += kCalculationErrorText;
        return report;
      }
      if (fit.outcome == PeakFitOutcome::Fitted) {
        peak.time = fit.vertex.time;
        peak.height = fit.vertex.height;
      }
    }
    // Both halves start from the sample of the maximum, also when the fitted time differs.
    peak.area = WindowArea(s, peak.maxIndex, peak.time, parameters.peakWidth) / report.areaUnit.divisor;

    AppendRow(report.text, peak, timeAxis, potentialAxis);
    report.peaks.push_back(peak);
    ++j;
  }
  return report;
}

}  // namespace marvane
