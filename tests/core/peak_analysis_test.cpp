// Peak analysis on small series whose peaks, heights and areas are worked out by hand
// from the rules: thresholds 1.2 and 0.8 times the cut-off level, the scan from index 1,
// the half-height walks and the parabola fit, the trapezoid windows, units and decimals.

#include "analysis/peak_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace marvane {
namespace {

// Samples at t = 0, 1, 2, ... seconds.
PointSeries AtWholeSeconds(const std::vector<double>& potentials) {
  PointSeries s;
  for (std::size_t i = 0; i < potentials.size(); ++i) s.Append(DataPoint::Make(static_cast<double>(i), potentials[i]));
  return s;
}

AxisRange Time(const char* min, const char* max) {
  AxisRange r;
  EXPECT_TRUE(ParseTimeRange(min, max, r));
  return r;
}

AxisRange Potential(const char* min, const char* max) {
  AxisRange r;
  EXPECT_TRUE(ParsePotentialRange(min, max, r));
  return r;
}

// The default axes: 0 .. 100 s with 1 decimal, -1 .. 1 V (magnitude 1) with 3 decimals.
const AxisRange kSeconds = Time("0", "100 s");
const AxisRange kVolts = Potential("-1", "1 V");
constexpr const char* kVoltHeader =
    "Peak\tTime\tHeight\tArea\r\n"
    "number\t[s]\t[V]\t[Vs]\r\n"
    "---------\t---------\t---------\t---------\r\n";

ReportParameters Parameters(double width, double cutOff, std::uint16_t method = kPeakHeightMaximum) {
  return {width, cutOff, method};
}

PeakReport Analyse(const PointSeries& s, const ReportParameters& p = Parameters(10, 10), double shift = 0) {
  return AnalysePeaks(s, shift, kSeconds, kVolts, p);
}

TEST(PeakAnalysis, EmptySeriesHasNoData) {
  const PeakReport r = Analyse(PointSeries{});
  EXPECT_EQ(r.outcome, PeakAnalysisOutcome::NoData);
  EXPECT_EQ(r.text, "No data for analysis");
  EXPECT_TRUE(r.peaks.empty());
}

// Series without a peak give the three header lines alone: nothing above Hi, a single
// point (there is no index 1 to scan from), and a first point above Hi (the scan begins
// at index 1).
TEST(PeakAnalysis, SeriesWithoutPeaksGiveTheHeaderAlone) {
  const std::vector<std::vector<double>> cases = {
      {0, 0.1, -0.11, 0.05, 0}, {0.9}, {-0.9}, {0.9, 0.05, 0.05}, {0, 0, 0, 0}};
  for (const auto& potentials : cases) {
    SCOPED_TRACE(::testing::PrintToString(potentials));
    const PeakReport r = Analyse(AtWholeSeconds(potentials));
    EXPECT_EQ(r.outcome, PeakAnalysisOutcome::Analysed);
    EXPECT_EQ(r.text, kVoltHeader);
    EXPECT_TRUE(r.peaks.empty());
  }
}

// Peak from index 1 to 6, maximum 1.0 at 3 s. Area over 10 s: right half to the last
// point, 0.75 + 0.375 + 0.125 = 1.25; left half down to index 1, 0.75 + 0.375 = 1.125.
TEST(PeakAnalysis, UpwardPeakWithTheMaximum) {
  const PeakReport r = Analyse(AtWholeSeconds({0, 0.25, 0.5, 1.0, 0.5, 0.25, 0}));
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t3.0\t1.000\t2.375\r\n");
  ASSERT_EQ(r.peaks.size(), 1u);
  const Peak& p = r.peaks[0];
  EXPECT_EQ(p.number, 1);
  EXPECT_EQ(p.startIndex, 1u);
  EXPECT_EQ(p.endIndex, 6u);
  EXPECT_EQ(p.maxIndex, 3u);
  EXPECT_EQ(p.time, 3);
  EXPECT_EQ(p.height, 1);
  EXPECT_EQ(p.area, 2.375);
}

TEST(PeakAnalysis, DownwardPeakHasNegativeHeightAndArea) {
  const PeakReport r = Analyse(AtWholeSeconds({0, -0.25, -0.5, -1.0, -0.5, -0.25, 0}));
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t3.0\t-1.000\t-2.375\r\n");
}

// A window narrower than the sampling period still takes one trapezoid on each side.
TEST(PeakAnalysis, NarrowWindowTakesOneTrapezoidEachSide) {
  const PeakReport r = Analyse(AtWholeSeconds({0, 0.25, 0.5, 1.0, 0.5, 0.25, 0}), Parameters(0.5, 10));
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_EQ(r.peaks[0].area, 1.5);  // 0.75 + 0.75
}

// The window of 2 s ends at the first samples at or beyond 1 s either side: index 0 and 2.
// The detection holds between Hi (0.12) and Lo (0.08): 0.1 keeps the first peak going,
// 0.05 ends it. On equal magnitudes the earlier point stays the maximum.
TEST(PeakAnalysis, HysteresisSplitsOnlyBelowLo) {
  const PeakReport r = Analyse(AtWholeSeconds({0, 0.2, 0.1, 0.2, 0.1, 0.2, 0.05, 0.2, 0}), Parameters(2, 10));
  ASSERT_EQ(r.peaks.size(), 2u);
  EXPECT_EQ(r.peaks[0].startIndex, 1u);
  EXPECT_EQ(r.peaks[0].maxIndex, 1u);
  EXPECT_EQ(r.peaks[0].endIndex, 6u);
  EXPECT_EQ(r.peaks[1].number, 2);
  EXPECT_EQ(r.peaks[1].startIndex, 7u);
  EXPECT_EQ(r.peaks[1].maxIndex, 7u);
  EXPECT_EQ(r.peaks[1].endIndex, 8u);
  // Peak 1: (0.2 + 0.1) / 2 right, (0.2 + 0) / 2 left. Peak 2: (0.2 + 0) / 2 right,
  // (0.2 + 0.05) / 2 left.
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t1.0\t0.200\t0.2500\r\n2\t7.0\t0.200\t0.2250\r\n");
}

// A point whose shifted potential equals Hi does not start a peak, and one equal to Lo
// does not end one. The stored potential is a Real48 (40 bits); the shift carries the
// rest of the double threshold, so that the sum is the threshold exactly.
TEST(PeakAnalysis, PointsOnTheThresholdsDoNotCount) {
  const double hi = 10 * 0.012 * 1.0;
  const double lo = 10 * 0.008 * 1.0;
  for (double threshold : {hi, lo}) {
    const double stored = RoundToReal48(threshold);
    ASSERT_EQ(stored + (threshold - stored), threshold);
  }

  struct Case {
    const char* what;
    double threshold;
    double offset;  // added to the stored value of the point on the threshold
    std::vector<double> others;
    std::size_t pointOnThreshold;
    std::size_t peaks;
  };
  const Case cases[] = {
      {"equal to Hi: no peak", hi, 0, {0, 0, 0}, 1, 0},
      {"just above Hi: a peak", hi, 1e-9, {0, 0, 0}, 1, 1},
      {"equal to Lo: one peak", lo, 0, {0, 0.5, 0, 0.5, 0}, 2, 1},
      {"just below Lo: two peaks", lo, -1e-9, {0, 0.5, 0, 0.5, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double shift = c.threshold - RoundToReal48(c.threshold);
    std::vector<double> potentials;
    for (double v : c.others) potentials.push_back(v == 0 ? -shift : v);
    potentials[c.pointOnThreshold] = RoundToReal48(c.threshold) + c.offset;
    const PeakReport r = Analyse(AtWholeSeconds(potentials), Parameters(10, 10), shift);
    EXPECT_EQ(r.peaks.size(), c.peaks);
  }
}

// A peak still above Lo at the last point ends there; its area runs to the last point
// (0.75 right, 0.75 + 0.375 left).
// The scan finds the first point beyond the high threshold wherever it lies, at every
// place of series of every length up to 40 points (the scan looks at points in blocks),
// after a baseline just inside the threshold on either side, upwards and downwards, with
// and without a potential shift; and it goes on after the peak to one at the last point.
TEST(PeakAnalysis, ScanFindsPeaksAtEveryPlace) {
  for (const double shift : {0.0, 0.25}) {
    for (const double sign : {1.0, -1.0}) {
      for (std::size_t n = 1; n <= 40; ++n) {
        for (std::size_t k = 0; k < n; ++k) {
          SCOPED_TRACE("shift " + std::to_string(shift) + ", sign " + std::to_string(sign) + ", " + std::to_string(n) +
                       " points, peak at " + std::to_string(k));
          // Shifted: +-0.1199 V before the peak (high is 0.12 V), 0.5 V at it, 0 after.
          std::vector<double> u(n, -shift);
          for (std::size_t i = 0; i < k; ++i) u[i] = (i % 2 == 0 ? 0.1199 : -0.1199) - shift;
          u[k] = sign * 0.5 - shift;
          const bool second = k + 2 < n;
          if (second) u[n - 1] = -sign * 0.5 - shift;
          const PeakReport r = Analyse(AtWholeSeconds(u), Parameters(2, 10), shift);
          ASSERT_EQ(r.outcome, PeakAnalysisOutcome::Analysed);
          if (k == 0) {
            // Point 0 never starts a peak; it ends at the first point below low.
            ASSERT_EQ(r.peaks.size(), second ? 1u : 0u);
            continue;
          }
          ASSERT_EQ(r.peaks.size(), second ? 2u : 1u);
          EXPECT_EQ(r.peaks[0].startIndex, k);
          EXPECT_EQ(r.peaks[0].maxIndex, k);
          EXPECT_EQ(r.peaks[0].endIndex, std::min(k + 1, n - 1));
          EXPECT_EQ(r.peaks[0].height, sign * 0.5);
          if (second) {
            EXPECT_EQ(r.peaks[1].startIndex, n - 1);
            EXPECT_EQ(r.peaks[1].height, -sign * 0.5);
          }
        }
      }
    }
  }
}

TEST(PeakAnalysis, PeakRunningIntoTheEnd) {
  const PeakReport r = Analyse(AtWholeSeconds({0, 0.25, 0.5, 1.0, 0.5}));
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_EQ(r.peaks[0].endIndex, 4u);
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t3.0\t1.000\t1.875\r\n");
}

// Walks that start at the ends of the series stay inside it: with the maximum at the
// last point the right half has no trapezoid, with it at index 1 the left half takes the
// one down to point 0, and a peak that starts at the last point is that point alone.
TEST(PeakAnalysis, MaximumAtTheEndsOfTheSeries) {
  struct Case {
    std::vector<double> potentials;
    std::size_t maxIndex;
    const char* row;
  };
  const Case cases[] = {
      {{0, 0, 0.25, 0.5, 1.0}, 4, "1\t4.0\t1.000\t1.250\r\n"},  // left 0.75 + 0.375 + 0.125
      {{0, 1.0, 0.5, 0}, 1, "1\t1.0\t1.000\t1.500\r\n"},        // right 0.75 + 0.25, left 0.5
      {{0.75, 1.0, 0.25, 0}, 1, "1\t1.0\t1.000\t1.625\r\n"},    // right 0.625 + 0.125, left 0.875
      {{0, 0, 0.5}, 2, "1\t2.0\t0.500\t0.2500\r\n"},            // left 0.25 only
      {{0, -0.5}, 1, "1\t1.0\t-0.500\t-0.2500\r\n"},            // two points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.potentials));
    const PeakReport r = Analyse(AtWholeSeconds(c.potentials));
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_EQ(r.peaks[0].maxIndex, c.maxIndex);
    EXPECT_EQ(r.peaks[0].endIndex, c.potentials.size() - 1);
    EXPECT_EQ(r.text, std::string(kVoltHeader) + c.row);
  }
}

// The baseline is the zero of the shifted potential.
TEST(PeakAnalysis, PotentialShiftMovesTheBaseline) {
  const PointSeries s = AtWholeSeconds({-0.5, -0.5, 0.5, -0.5, -0.5});
  const PeakReport shifted = Analyse(s, Parameters(10, 10), 0.5);
  EXPECT_EQ(shifted.text, std::string(kVoltHeader) + "1\t2.0\t1.000\t1.0000\r\n");  // 0.5 + 0 right, 0.5 left
  const PeakReport unshifted = Analyse(s);
  ASSERT_EQ(unshifted.peaks.size(), 1u);  // |-0.5| is above Hi from index 1 to the end
  EXPECT_EQ(unshifted.peaks[0].startIndex, 1u);
  EXPECT_EQ(unshifted.peaks[0].endIndex, 4u);
  EXPECT_EQ(unshifted.peaks[0].height, -0.5);
}

// Points on u = 1 - (t - 3.375)^2 / 8 from t = 1 to 6 (t = 1 and 6 are the first at or
// below half the maximum 0.982421875 at t = 3). The fit gives back the vertex.
TEST(PeakFit, ExactParabolaGivesItsVertex) {
  const PointSeries s =
      AtWholeSeconds({0, 0.294921875, 0.763671875, 0.982421875, 0.951171875, 0.669921875, 0.138671875, 0, 0});
  const PeakFitResult fit = PeakFit(s, 0, 3);
  ASSERT_EQ(fit.outcome, PeakFitOutcome::Fitted);
  EXPECT_NEAR(fit.vertex.time, 3.375, 1e-12);
  EXPECT_NEAR(fit.vertex.height, 1, 1e-12);

  // Area over t = 1 .. 8 (window 3.375 +- 5, walks from index 3): (u1 + u8) / 2 + u2 + ... + u7.
  const PeakReport r = Analyse(s, Parameters(10, 10, kPeakHeightCalculated));
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_EQ(r.peaks[0].maxIndex, 3u);
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t3.4\t1.000\t3.653\r\n");  // 3.6533203125
}

// A downward peak: the walks stop at the first point at or below half the negative
// maximum, its neighbours, and the three points of u = -1 + (t - 2.375)^2 / 4 fix the
// parabola. Area: right (-0.96484375 - 0.90234375) / 2 - 0.90234375 / 2, left
// (-0.96484375 - 0.52734375) / 2, -2.130859375 in all.
TEST(PeakFit, DownwardPeakUsesTheNeighbours) {
  const PointSeries s = AtWholeSeconds({0, -0.52734375, -0.96484375, -0.90234375, 0});
  const PeakReport r = Analyse(s, Parameters(10, 10, kPeakHeightCalculated));
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_NEAR(r.peaks[0].time, 2.375, 1e-12);
  EXPECT_NEAR(r.peaks[0].height, -1, 1e-12);
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t2.4\t-1.000\t-2.131\r\n");
}

// The half-height walks end at index 1 on the left and at n - 2 on the right, also where
// the point there lies above half the maximum; one that starts at its bound takes one
// step, so with the maximum at index 1 the left walk ends at point 0 and with it at
// n - 2 the right walk ends at the last point.
TEST(PeakFit, HalfHeightWalksEndAtTheirBounds) {
  struct Case {
    std::vector<double> potentials;
    std::size_t maxIndex;
    double time;
    double height;
  };
  const Case cases[] = {
      // Points 1 .. 5 (x = -2 .. 2), all above half height; the zeros at both ends are left
      // out. Symmetric, so B = 0; with P2 = x^2 - 2: A = (2a - b - m) / 7 = -0.625 / 7 and
      // C = (2a + 2b + m) / 5 - 2 A = 0.8 + 1.25 / 7.
      {{0, 0.625, 0.875, 1.0, 0.875, 0.625, 0}, 3, 3, 0.8 + 1.25 / 7},
      // Three points x = -1, 0, 1: A = (u(-1) + u(1)) / 2 - u(0), B = (u(1) - u(-1)) / 2,
      // C = u(0); vertex t_max - B / (2 A), height C - B^2 / (4 A).
      {{0.75, 1.0, 0.25, 0}, 1, 0.75, 1.03125},  // A -0.5, B -0.25
      {{0, 0.25, 1.0, 0.75}, 2, 2.25, 1.03125},  // A -0.5, B 0.25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.potentials));
    const PeakFitResult fit = PeakFit(AtWholeSeconds(c.potentials), 0, c.maxIndex);
    ASSERT_EQ(fit.outcome, PeakFitOutcome::Fitted);
    EXPECT_NEAR(fit.vertex.time, c.time, 1e-12);
    EXPECT_NEAR(fit.vertex.height, c.height, 1e-12);
  }
}

// Peak 1 fits (three points of -0.5 x^2 + 1). Peak 2 has its maximum at the last point
// and its left neighbour at half height: the right walk cannot move, so the left one
// goes on to a third point (t = 5, 6, 7). They lie on a straight line: no vertex, and
// the peak keeps its maximum, after the first peak's row.
TEST(PeakFit, MaximumAtTheLastPointIsFittedThroughThreePoints) {
  const PointSeries s = AtWholeSeconds({0, 0.5, 1.0, 0.5, 0, 0, 0.5, 1.0});
  const PeakFitResult fit = PeakFit(s, 0, 7);
  EXPECT_EQ(fit.outcome, PeakFitOutcome::Degenerate);
  EXPECT_EQ(fit.firstIndex, 5u);
  EXPECT_EQ(fit.lastIndex, 7u);
  const PeakReport r = Analyse(s, Parameters(10, 10, kPeakHeightCalculated));
  EXPECT_EQ(r.outcome, PeakAnalysisOutcome::Analysed);
  ASSERT_EQ(r.peaks.size(), 2u);
  EXPECT_NEAR(r.peaks[0].time, 2, 1e-12);
  EXPECT_NEAR(r.peaks[0].height, 1, 1e-12);
  EXPECT_EQ(r.peaks[1].time, 7);
  EXPECT_EQ(r.peaks[1].height, 1.0);
  // The same at the first point: the left walk cannot move, the right one takes three.
  const PeakFitResult first = PeakFit(AtWholeSeconds({1.0, 0.5, 0.25, 0}), 0, 0);
  EXPECT_EQ(first.firstIndex, 0u);
  EXPECT_EQ(first.lastIndex, 2u);
}

// A run stopped on a rising flank at times that are not whole seconds: the vertex of the
// parabola through the last points lies beyond them, and the peak keeps its maximum,
// after the full peak before it (fitted as usual).
TEST(PeakFit, VertexBeyondTheFittedPointsKeepsTheMaximum) {
  PointSeries s;
  const std::vector<double> u = {0, 0.5, 1.0, 0.5, 0, 0, 0.2, 0.55, 0.8, 0.95};
  for (std::size_t k = 0; k < u.size(); ++k) s.Append(DataPoint::Make(0.1 + 0.3 * static_cast<double>(k), u[k]));
  const PeakFitResult fit = PeakFit(s, 0, 9);
  EXPECT_EQ(fit.outcome, PeakFitOutcome::Degenerate);
  const PeakReport r = Analyse(s, Parameters(10, 10, kPeakHeightCalculated));
  EXPECT_EQ(r.outcome, PeakAnalysisOutcome::Analysed);
  ASSERT_EQ(r.peaks.size(), 2u);
  EXPECT_EQ(PeakFit(s, 0, 2).outcome, PeakFitOutcome::Fitted);
  EXPECT_NEAR(r.peaks[0].time, s[2].t(), 1e-9);
  EXPECT_NEAR(r.peaks[0].height, 1.0, 1e-9);
  EXPECT_EQ(r.peaks[1].time, s[9].t());
  EXPECT_EQ(r.peaks[1].height, s[9].v());
}

// Equal times give x = 0 for every point of the fit: column 1 is all zeros, the normal
// equations have no solution. The rows before that peak stay, then the failure's text.
TEST(PeakFit, PointsAtOneTimeFailAfterTheRowsBefore) {
  PointSeries s;
  for (const double v : {0.0, 0.75, 1.0, 0.75, 0.0}) s.Append(DataPoint::Make(5, v));
  EXPECT_EQ(PeakFit(s, 0, 2).outcome, PeakFitOutcome::Failed);

  PointSeries two = AtWholeSeconds({0, 0.5, 1.0, 0.5, 0});
  for (const double v : {0.0, 0.75, 1.0, 0.75, 0.0}) two.Append(DataPoint::Make(9, v));
  const PeakReport r = Analyse(two, Parameters(10, 10, kPeakHeightCalculated));
  EXPECT_EQ(r.outcome, PeakAnalysisOutcome::CalculationError);
  EXPECT_EQ(r.text, std::string(kVoltHeader) + "1\t2.0\t1.000\t1.750\r\nCalculation error");
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_EQ(r.peaks[0].number, 1);
}

// A flat parabola has no vertex: the peak keeps its maximum. Downward peak over
// t = 1 .. 4 (x = -1 .. 2): the least-squares A is proportional to
// u(-1) - u(0) - u(1) + u(2) = -0.6875 + 1 + 0.375 - 0.6875 = 0, and the elimination
// keeps it exactly 0 for these dyadic values.
TEST(PeakFit, LeadingCoefficientZeroKeepsTheMaximum) {
  const PointSeries s = AtWholeSeconds({0, -0.6875, -1.0, -0.375, -0.6875, 0});
  EXPECT_EQ(PeakFit(s, 0, 2).outcome, PeakFitOutcome::Degenerate);
  const PeakReport r = Analyse(s, Parameters(10, 10, kPeakHeightCalculated));
  EXPECT_EQ(r.outcome, PeakAnalysisOutcome::Analysed);
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_EQ(r.peaks[0].time, 2);
  EXPECT_EQ(r.peaks[0].height, -1.0);
}

// Any height method other than 981 takes the maximum.
TEST(PeakAnalysis, UnknownHeightMethodTakesTheMaximum) {
  const PointSeries s = AtWholeSeconds({0, 0.75, 1.0, 0.25, 0});
  const PeakReport r = Analyse(s, Parameters(10, 10, 0));
  ASSERT_EQ(r.peaks.size(), 1u);
  EXPECT_EQ(r.peaks[0].time, 2);
  EXPECT_EQ(r.peaks[0].height, 1);
}

// The area column follows the potential axis magnitude. The peak 0.2, 0.3, 0.4 (times M)
// has the area 0.4 + 2 * 0.3 + 1.5 * 0.2 = 1.3 V s times M; with 0.5 V that is
// 650 mVs, with 0.0005 V 0.65 mVs = 650 uVs.
TEST(PeakAnalysis, AreaUnitsFollowTheMagnitude) {
  struct Case {
    const char* min;
    const char* max;
    double m;
    const char* unitLine;
    const char* row;
  };
  const Case cases[] = {
      {"-1", "1 V", 1, "number\t[s]\t[V]\t[Vs]", "1\t3.0\t0.400\t1.300"},
      {"-500", "500 mV", 0.5, "number\t[s]\t[mV]\t[mVs]", "1\t3.0\t200.0\t650.0"},
      {"-500", "500 uV", 0.0005, "number\t[s]\t[uV]\t[uVs]", "1\t3.0\t200.0\t650.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    const AxisRange potential = Potential(c.min, c.max);
    ASSERT_NEAR(potential.magnitude, c.m, c.m * 1e-11);
    std::vector<double> potentials = {0, 0.2, 0.3, 0.4, 0.3, 0.2, 0};
    for (double& v : potentials) v *= c.m;
    const PeakReport r = AnalysePeaks(AtWholeSeconds(potentials), 0, kSeconds, potential, Parameters(10, 10));
    EXPECT_EQ(r.text, std::string("Peak\tTime\tHeight\tArea\r\n") + c.unitLine +
                          "\r\n---------\t---------\t---------\t---------\r\n" + c.row + "\r\n");
  }
}

TEST(PeakAnalysis, AreaUnitRows) {
  const std::pair<double, const char*> cases[] = {{5, "Vs"},      {1, "Vs"},       {0.999, "mVs"},
                                                  {0.001, "mVs"}, {0.0009, "uVs"}, {0, "uVs"}};
  for (auto [m, name] : cases) EXPECT_STREQ(AreaUnitFor(m).name, name) << m;
  EXPECT_EQ(AreaUnitFor(1).divisor, 1);
  EXPECT_EQ(AreaUnitFor(0.5).divisor, RoundToReal48(0.001));
  EXPECT_EQ(AreaUnitFor(0.0005).divisor, RoundToReal48(0.000001));
  EXPECT_NE(AreaUnitFor(0.5).divisor, 0.001);
}

TEST(PeakAnalysis, AreaDecimals) {
  const std::pair<double, int> cases[] = {{1000.5, 0}, {1000.0, 1}, {100.5, 1}, {100.0, 2}, {10.5, 2},   {10.0, 3},
                                          {1.5, 3},    {1.0, 4},    {0, 4},     {-1.5, 3},  {-1000.5, 0}};
  for (auto [area, decimals] : cases) EXPECT_EQ(AreaDecimals(area), decimals) << area;
}

// The example of a 0.5 V axis in mV: a maximum of 0.1234 V at 45.67 s. Thresholds
// 0.06 V and 0.04 V. Area 0.1234 / 2 * (46.5 - 45.5), in mVs 61.7 with 2 decimals.
TEST(PeakAnalysis, TimeAndHeightInTheAxisUnits) {
  PointSeries s;
  s.Append(DataPoint::Make(45.5, 0));
  s.Append(DataPoint::Make(45.67, 0.1234));
  s.Append(DataPoint::Make(46.5, 0));
  const PeakReport r = AnalysePeaks(s, 0, kSeconds, Potential("-500", "500 mV"), Parameters(10, 10));
  EXPECT_EQ(r.text,
            "Peak\tTime\tHeight\tArea\r\nnumber\t[s]\t[mV]\t[mVs]\r\n---------\t---------\t---------\t---------\r\n"
            "1\t45.7\t123.4\t61.70\r\n");
  // Minutes with 2 decimals: 45.67 s is 0.76 min.
  const PeakReport minutes = AnalysePeaks(s, 0, Time("0", "20 min"), Potential("-500", "500 mV"), Parameters(10, 10));
  EXPECT_NE(minutes.text.find("number\t[min]\t[mV]\t[mVs]\r\n"), std::string::npos);
  EXPECT_NE(minutes.text.find("1\t0.76\t123.4\t61.70\r\n"), std::string::npos);
}

// 200 peaks make a table far longer than 2,500 characters; it is all there. Each peak is
// one point of 1 V between zeros; a 1 s window takes one trapezoid of 0.5 V s each side.
TEST(PeakAnalysis, LongTableIsNotCut) {
  std::vector<double> potentials;
  for (int k = 0; k < 200; ++k) potentials.insert(potentials.end(), {0, 1, 0});
  const PeakReport r = Analyse(AtWholeSeconds(potentials), Parameters(1, 10));
  std::string expected = kVoltHeader;
  for (int k = 0; k < 200; ++k)
    expected += std::to_string(k + 1) + "\t" + std::to_string(3 * k + 1) + ".0\t1.000\t1.0000\r\n";
  EXPECT_GT(expected.size(), 2500u);
  EXPECT_EQ(r.text, expected);
  EXPECT_EQ(r.peaks.size(), 200u);
}

TEST(ReportParameters, FromAndToTheSettings) {
  DisplaySettings d = DefaultDisplaySettings();
  const ReportParameters defaults = ReportParametersOf(d);
  EXPECT_EQ(defaults.peakWidth, 10);
  EXPECT_EQ(defaults.cutOffLevel, 10);
  EXPECT_EQ(defaults.peakHeightMethod, kPeakHeightMaximum);
  StoreReportParameters({2.5, 0.1, kPeakHeightCalculated}, d);
  EXPECT_EQ(d.peakWidth, *Real48::FromDouble(2.5));
  EXPECT_EQ(d.cutOffLevel, *Real48::FromDouble(0.1));
  EXPECT_EQ(d.peakHeightMethod.get(), 981);
}

}  // namespace
}  // namespace marvane
