#include "calibration/calibration_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/calibration_report.h"
#include "calibration/statistics.h"
#include "units/nernst.h"

namespace marvane {
namespace {

CalibrationEntry Standard(double concentration, std::vector<double> heights) {
  CalibrationEntry e;
  e.filePath = "std.wvd";
  e.role = CalibrationRole::Standard;
  e.concentration = concentration;
  e.heights = std::move(heights);
  return e;
}

CalibrationEntry Sample(std::string name, std::vector<double> heights) {
  CalibrationEntry e;
  e.filePath = "sample.wvd";
  e.role = CalibrationRole::Sample;
  e.sampleName = std::move(name);
  e.heights = std::move(heights);
  return e;
}

// Worked by hand: x = -4, -4, -3, -2, -2 and h = 10, 12, 72, 128, 130 give mean x -3,
// mean h 70.4, Sxx = 4, Sxh = 236, so S = 59 and a = 70.4 + 3 * 59 = 247.4; residuals
// -1.4, 0.6, 1.6, -1.4, 0.6, SSR = 7.2, s^2 = 2.4, SE(S) = sqrt(2.4 / 4),
// SE(a) = sqrt(2.4 * 49 / 20), SST = 13931.2.
Calibration LineCalibration() {
  Calibration c;
  c.entries = {Standard(1e-4, {10, 12}), Standard(1e-3, {72}), Standard(1e-2, {128, 130}), Sample("River", {99, 101})};
  return c;
}

// The line of LineCalibration's standards, worked by hand above.
void ExpectHandWorkedLine(const CalibrationResult& r) {
  EXPECT_NEAR(r.slope, 59.0, 1e-12);
  EXPECT_NEAR(r.intercept, 247.4, 1e-11);
  EXPECT_NEAR(r.slopeError, std::sqrt(0.6), 1e-12);
  EXPECT_NEAR(r.interceptError, std::sqrt(5.88), 1e-11);
  EXPECT_NEAR(r.residualSd, std::sqrt(2.4), 1e-12);
  EXPECT_NEAR(r.rSquared, 1.0 - 7.2 / 13931.2, 1e-14);
  EXPECT_EQ(r.points, 5);
}

TEST(StudentT, QuantilesMatchTheTable) {
  struct Case {
    double p;
    int dof;
    double t;  // the t table's figure, three decimals
  };
  const Case cases[] = {
      {0.975, 1, 12.706}, {0.975, 2, 4.303},  {0.975, 3, 3.182},   {0.975, 4, 2.776},   {0.975, 5, 2.571},
      {0.975, 6, 2.447},  {0.975, 8, 2.306},  {0.975, 10, 2.228},  {0.975, 15, 2.131},  {0.975, 20, 2.086},
      {0.975, 30, 2.042}, {0.975, 60, 2.000}, {0.975, 120, 1.980}, {0.995, 1, 63.657},  {0.995, 5, 4.032},
      {0.995, 10, 3.169}, {0.95, 1, 6.314},   {0.95, 10, 1.812},   {0.9995, 3, 12.924}, {0.9, 7, 1.415},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(StudentTQuantile(c.p, c.dof), c.t, 0.0005) << c.p << " " << c.dof;
    EXPECT_NEAR(StudentTQuantile(1.0 - c.p, c.dof), -c.t, 0.0005) << c.p << " " << c.dof;
  }
  // Many degrees of freedom approach the normal distribution's 1.95996.
  EXPECT_NEAR(StudentTQuantile(0.975, 100000), 1.95996, 0.0001);
}

// One and two degrees of freedom have closed forms: tan(pi (p - 1/2)) and
// (2p - 1) / sqrt(2 p (1 - p)).
TEST(StudentT, ClosedFormsToManyDigits) {
  const double pi = std::acos(-1.0);
  for (double p : {0.6, 0.9, 0.975, 0.995}) {
    EXPECT_NEAR(StudentTQuantile(p, 1), std::tan(pi * (p - 0.5)), 1e-9 * std::tan(pi * (p - 0.5))) << p;
    const double two = (2 * p - 1) / std::sqrt(2 * p * (1 - p));
    EXPECT_NEAR(StudentTQuantile(p, 2), two, 1e-10 * two) << p;
  }
  EXPECT_NEAR(StudentTCdf(1.0, 1), 0.75, 1e-14);
  EXPECT_NEAR(StudentTCdf(-1.0, 1), 0.25, 1e-14);
  EXPECT_EQ(StudentTCdf(0.0, 7), 0.5);
  EXPECT_EQ(StudentTQuantile(0.5, 4), 0.0);
}

// Far out in the tail, where the bracket reaches t ~ 3e11 before the root is polished:
// t = cot(pi (1 - p)) for one degree of freedom, (2p - 1) / sqrt(2 p (1 - p)) for two.
TEST(StudentT, ClosedFormsFarInTheTail) {
  const double pi = std::acos(-1.0);
  for (double tail : {1e-3, 1e-6, 1e-9, 1e-12}) {
    const double p = 1.0 - tail;
    const double q = 1.0 - p;  // exact, unlike tail itself
    const double one = 1.0 / std::tan(pi * q);
    EXPECT_NEAR(StudentTQuantile(p, 1), one, 1e-12 * one) << tail;
    EXPECT_NEAR(StudentTQuantile(q, 1), -one, 1e-12 * one) << tail;
    const double two = (2 * p - 1) / std::sqrt(2 * p * q);
    EXPECT_NEAR(StudentTQuantile(p, 2), two, 1e-12 * two) << tail;
  }
}

TEST(StudentT, OutsideItsDomainIsNotANumber) {
  EXPECT_TRUE(std::isnan(StudentTQuantile(0.975, 0)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(0.975, -3)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(0.0, 3)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(1.0, 3)));
  EXPECT_TRUE(std::isnan(StudentTQuantile(std::nan(""), 3)));
  EXPECT_TRUE(std::isnan(StudentTCdf(1.0, 0)));
}

TEST(NernstFit, LeastSquaresOverEveryPeak) {
  const CalibrationResult r = FitCalibration(LineCalibration());
  ASSERT_TRUE(r.ok) << r.error;
  ExpectHandWorkedLine(r);
  EXPECT_EQ(r.degreesOfFreedom, 3);
  EXPECT_TRUE(r.warnings.empty());

  ASSERT_EQ(r.standards.size(), 3u);
  const double fitted[] = {11.4, 70.4, 129.4};
  const double means[] = {11.0, 72.0, 129.0};
  const std::vector<std::vector<double>> peakResiduals = {{-1.4, 0.6}, {1.6}, {-1.4, 0.6}};
  for (int i = 0; i < 3; ++i) {
    const StandardRow& row = r.standards[i];
    EXPECT_EQ(row.entry, static_cast<std::size_t>(i));
    EXPECT_NEAR(row.fittedHeight, fitted[i], 1e-11);
    EXPECT_NEAR(row.meanHeight, means[i], 1e-12);
    EXPECT_NEAR(row.residual, means[i] - fitted[i], 1e-11);
    ASSERT_EQ(row.peakResiduals.size(), peakResiduals[i].size());
    for (std::size_t j = 0; j < row.peakResiduals.size(); ++j) {
      EXPECT_NEAR(row.peakResiduals[j], peakResiduals[i][j], 1e-11);
    }
  }
}

// Peaks of one concentration count as replicates wherever they stand: the hand-worked
// case of LineCalibration with 1e-4 split over two entries and the order turned round
// gives the same line, and each entry its own row.
TEST(NernstFit, PeaksOfOneConcentrationInSeveralEntries) {
  Calibration c;
  c.entries = {Sample("River", {99, 101}), Standard(1e-2, {128, 130}), Standard(1e-4, {12}), Standard(1e-3, {72}),
               Standard(1e-4, {10})};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  ExpectHandWorkedLine(r);
  ASSERT_EQ(r.standards.size(), 4u);
  const struct {
    std::size_t entry;
    double fitted;
    double residual;
  } rows[] = {{1, 129.4, -0.4}, {2, 11.4, 0.6}, {3, 70.4, 1.6}, {4, 11.4, -1.4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.standards[i].entry, rows[i].entry);
    EXPECT_NEAR(r.standards[i].fittedHeight, rows[i].fitted, 1e-11) << i;
    EXPECT_NEAR(r.standards[i].residual, rows[i].residual, 1e-11) << i;
  }
  ASSERT_EQ(r.samples.size(), 1u);
  EXPECT_NEAR(r.samples[0].concentration, std::pow(10.0, -147.4 / 59.0), 1e-15);
}

TEST(NernstFit, SampleConcentrationSpreadAndInterval) {
  const CalibrationResult r = FitCalibration(LineCalibration());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.samples.size(), 1u);
  const SampleRow& s = r.samples[0];
  EXPECT_EQ(s.entry, 3u);
  EXPECT_EQ(s.name, "River");
  EXPECT_EQ(s.peaks, 2);
  EXPECT_NEAR(s.meanHeight, 100.0, 1e-12);
  // 10^((100 - 247.4) / 59); the rest from tests/data/calibration_expected.py, the
  // interval by the textbook (s/|S|) sqrt(1/m + 1/n + (h0 - mean h)^2 / (S^2 Sxx)).
  EXPECT_NEAR(s.concentration, std::pow(10.0, -147.4 / 59.0), 1e-15);
  EXPECT_NEAR(s.concentration, 0.00317464315243843, 1e-14);
  EXPECT_NEAR(s.sd, 0.00017526041266126532, 1e-15);
  EXPECT_NEAR(s.rsdPercent, 5.51643191571823, 1e-10);
  EXPECT_NEAR(s.low, 0.0026835286951731037, 1e-13);
  EXPECT_NEAR(s.high, 0.0037556368088972857, 1e-13);
  EXPECT_FALSE(s.belowDetection);
  EXPECT_EQ(s.note, "");
}

TEST(NernstFit, DetectionLimitWhereTheLineMeetsTheBaseline) {
  Calibration c = LineCalibration();
  // 10^((b - a) / S) with a = 247.4 and S = 59.
  const struct {
    double baseline;
    double limit;
  } cases[] = {{0.0, 6.408843418931672e-05}, {20.0, 0.00013988228303456128}, {247.4, 1.0}};
  for (const auto& k : cases) {
    c.baselineHeight = k.baseline;
    const CalibrationResult r = FitCalibration(c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(r.detectionLimit, k.limit, 1e-12 * k.limit) << k.baseline;
  }
}

// An anion electrode: the heights fall with the concentration. Points on the line
// h = -187 - 59 log10(c) (49, -10, -69 at 1e-4, 1e-3, 1e-2).
TEST(NernstFit, FallingLineOfAnAnionElectrode) {
  Calibration c;
  c.entries = {Standard(1e-4, {49}), Standard(1e-3, {-10}), Standard(1e-2, {-69}), Sample("low", {30}),
               Sample("high", {-128})};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.slope, -59.0, 1e-12);
  EXPECT_NEAR(r.intercept, -187.0, 1e-11);
  EXPECT_NEAR(r.residualSd, 0.0, 1e-12);
  EXPECT_NEAR(r.rSquared, 1.0, 1e-15);
  EXPECT_NEAR(r.detectionLimit, std::pow(10.0, -187.0 / 59.0), 1e-15);
  ASSERT_EQ(r.samples.size(), 2u);
  // 30 mV: x = (30 + 187) / -59; -128 mV: x = -1, a decade above the highest standard.
  EXPECT_NEAR(r.samples[0].concentration, std::pow(10.0, -217.0 / 59.0), 1e-15);
  EXPECT_TRUE(r.samples[0].belowDetection);
  EXPECT_NEAR(r.samples[1].concentration, 0.1, 1e-13);
  EXPECT_FALSE(r.samples[1].belowDetection);
  EXPECT_EQ(r.samples[1].note, "Outside the standards' range: extrapolated.");
  EXPECT_EQ(r.samples[0].note, "");
}

TEST(NernstFit, SamplesWithFewPeaks) {
  Calibration c = LineCalibration();
  c.entries.push_back(Sample("one", {129.4}));
  c.entries.push_back(Sample("none", {}));
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.samples.size(), 3u);
  const SampleRow& one = r.samples[1];
  EXPECT_NEAR(one.concentration, 0.01, 1e-15);
  EXPECT_TRUE(std::isnan(one.sd));  // one peak has no spread
  EXPECT_TRUE(std::isnan(one.rsdPercent));
  // The interval still stands: (s/S) sqrt(1/1 + 1/5 + 59^2 / (59^2 * 4)), t = 3.182446.
  const double half = 3.182446305284263 * std::sqrt(2.4) / 59.0 * std::sqrt(1.0 + 0.2 + 0.25);
  EXPECT_NEAR(std::log10(one.low), -2.0 - half, 1e-9);
  EXPECT_NEAR(std::log10(one.high), -2.0 + half, 1e-9);
  const SampleRow& none = r.samples[2];
  EXPECT_EQ(none.peaks, 0);
  EXPECT_TRUE(std::isnan(none.concentration));
  EXPECT_EQ(none.note, "No peak heights.");
}

// Three concentrations, one peak each: the least a fit takes, with one degree of freedom.
// By hand: x = -3, -2, -1 and h = 60, 118, 178 give mean x -2, mean h 356/3, Sxx = 2,
// Sxh = 118, so S = 59 and a = 356/3 + 118 = 710/3; residuals 1/3, -2/3, 1/3, SSR = 2/3,
// s^2 = 2/3, SE(S) = sqrt(s^2 / 2) = sqrt(1/3). t(0.975, 1) = tan(0.475 pi).
TEST(NernstFit, ThreeConcentrationsLeaveOneDegreeOfFreedom) {
  Calibration c;
  c.entries = {Standard(1e-3, {60}), Standard(1e-2, {118}), Standard(1e-1, {178}), Sample("s", {356.0 / 3.0})};
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.slope, 59.0, 1e-12);
  EXPECT_NEAR(r.intercept, 710.0 / 3.0, 1e-11);
  EXPECT_EQ(r.degreesOfFreedom, 1);
  EXPECT_NEAR(r.residualSd, std::sqrt(2.0 / 3.0), 1e-12);
  EXPECT_NEAR(r.slopeError, std::sqrt(1.0 / 3.0), 1e-12);
  EXPECT_TRUE(r.warnings.empty());
  // The sample at the mean height lies at x0 = -2: (s/S) sqrt(1/1 + 1/3 + 0).
  const double t = std::tan(0.475 * 3.14159265358979323846);
  const double half = t * std::sqrt(2.0 / 3.0) / 59.0 * std::sqrt(4.0 / 3.0);
  ASSERT_EQ(r.samples.size(), 1u);
  EXPECT_NEAR(std::log10(r.samples[0].concentration), -2.0, 1e-12);
  EXPECT_NEAR(std::log10(r.samples[0].low), -2.0 - half, 1e-9);
  EXPECT_NEAR(std::log10(r.samples[0].high), -2.0 + half, 1e-9);
}

TEST(CalibrationFit, RefusesWhatCannotBeFitted) {
  const std::string kTooFew =
      "The calibration needs standards of three different concentrations at least: two leave no degree of "
      "freedom for the uncertainties.";
  const struct {
    const char* what;
    std::vector<CalibrationEntry> entries;
    std::string error;
  } cases[] = {
      {"nothing", {}, kTooFew},
      {"samples only", {Sample("a", {1})}, kTooFew},
      {"one concentration", {Standard(1e-3, {50, 51}), Standard(1e-3, {52})}, kTooFew},
      // Four points, but a line through two concentrations says nothing of its scatter.
      {"two concentrations", {Standard(1e-3, {50, 51}), Standard(1e-2, {110, 111}), Standard(1e-3, {49})}, kTooFew},
      {"zero",
       {Standard(1e-3, {50}), Standard(0.0, {10}), Standard(1e-2, {70})},
       "Entry 2 (std.wvd): a standard needs a concentration above 0."},
      {"negative",
       {Standard(-1e-3, {50}), Standard(1e-2, {10}), Standard(1e-1, {70})},
       "Entry 1 (std.wvd): a standard needs a concentration above 0."},
      {"not a number",
       {Standard(1e-3, {50}), Standard(std::nan(""), {10})},
       "Entry 2 (std.wvd): a standard needs a concentration above 0."},
      {"no heights", {Standard(1e-3, {50}), Standard(1e-2, {})}, "Entry 2 (std.wvd) has no peak heights."},
      {"height NaN",
       {Standard(1e-3, {50}), Standard(1e-2, {10}), Sample("x", {std::nan("")})},
       "Entry 3 (sample.wvd) has a peak height that is not a number."},
      {"flat",
       {Standard(1e-3, {50}), Standard(1e-2, {50}), Standard(1e-1, {50})},
       "The heights do not change with the concentration: the line has no slope."},
  };
  for (const auto& k : cases) {
    for (CalibrationModel model : {CalibrationModel::Nernst, CalibrationModel::Extended}) {
      if (std::string(k.what) == "flat" && model == CalibrationModel::Extended) continue;
      Calibration c;
      c.model = model;
      c.entries = k.entries;
      const CalibrationResult r = FitCalibration(c);
      EXPECT_FALSE(r.ok) << k.what;
      EXPECT_EQ(r.error, k.error) << k.what;
      EXPECT_TRUE(r.standards.empty() && r.samples.empty()) << k.what;
      EXPECT_TRUE(std::isnan(ConcentrationAt(r, 50.0))) << k.what;
    }
  }
}

// Points that lie on S = 59.16, K = 1e-6 give back exactly those.
TEST(ExtendedFit, PointsOnTheCurveGiveBackItsParameters) {
  const double s = 59.16;
  const double k = 1e-6;
  Calibration c;
  c.model = CalibrationModel::Extended;
  for (double conc : {1e-7, 1e-6, 1e-5, 1e-4, 1e-3})
    c.entries.push_back(Standard(conc, {s * std::log10(1 + conc / k)}));
  c.entries.push_back(Sample("x", {s * std::log10(1 + 3e-5 / k)}));
  c.entries.push_back(Sample("zero", {0.0}));
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.slope, s, 1e-9);
  EXPECT_NEAR(r.k, k, 1e-15);
  EXPECT_NEAR(r.rSquared, 1.0, 1e-14);
  // With the baseline at 0 the asymptote h = S log10(c/K) meets it at c = K.
  EXPECT_NEAR(r.detectionLimit, k, 1e-15);
  EXPECT_NEAR(r.intercept, -s * std::log10(k), 1e-8);
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_NEAR(r.samples[0].concentration, 3e-5, 1e-14);
  EXPECT_NEAR(ConcentrationAt(r, s * std::log10(1 + 2e-4 / k)), 2e-4, 1e-13);
  EXPECT_TRUE(std::isnan(r.samples[1].concentration));
  EXPECT_EQ(r.samples[1].note, "The height lies at or below the zero of the extended form.");
  for (const StandardRow& row : r.standards) EXPECT_NEAR(row.residual, 0.0, 1e-9);

  // A baseline b moves the limit to K * 10^(b / S).
  c.baselineHeight = s / 10;
  const CalibrationResult shifted = FitCalibration(c);
  ASSERT_TRUE(shifted.ok) << shifted.error;
  EXPECT_NEAR(shifted.detectionLimit, k * std::pow(10.0, 0.1), 1e-15);
}

// The fit of the noisy standards below and their sample at 80, 81.2 and 79.5 mV, from
// tests/data/calibration_expected.py (a profile search over K, another method).
void ExpectIndependentSearchFit(const CalibrationResult& r) {
  EXPECT_NEAR(r.slope, 58.08937111926231, 1e-7);
  EXPECT_NEAR(r.k, 2.0133493585287925e-06, 1e-14);
  EXPECT_NEAR(r.slopeError, 0.22115976550313896, 1e-6);
  EXPECT_NEAR(r.kError, 3.492076171680415e-08, 1e-13);
  EXPECT_NEAR(r.rSquared, 0.9999651067525951, 1e-10);
  EXPECT_NEAR(r.residualSd, 0.38507188092274003, 1e-8);
  EXPECT_EQ(r.degreesOfFreedom, 8);
  ASSERT_EQ(r.samples.size(), 1u);
  const SampleRow& s = r.samples[0];
  EXPECT_NEAR(s.concentration, 4.6417735889221195e-05, 1e-12);
  EXPECT_NEAR(s.sd, 1.6884504765458631e-06, 1e-12);
  EXPECT_NEAR(s.rsdPercent, 3.6359881453844394, 1e-6);
  EXPECT_NEAR(s.low, 4.517445651889142e-05, 1e-11);
  EXPECT_NEAR(s.high, 4.769523246351536e-05, 1e-11);
}

// S = 58, K = 2e-6 with offsets of a few tenths of a millivolt.
TEST(ExtendedFit, NoisyStandardsMatchAnIndependentSearch) {
  const double heights[] = {1.529, 1.029, 9.813, 10.313, 45.633, 44.833, 99.239, 98.439, 156.491, 156.991};
  const double concentrations[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3};
  Calibration c;
  c.model = CalibrationModel::Extended;
  for (int i = 0; i < 5; ++i) c.entries.push_back(Standard(concentrations[i], {heights[2 * i], heights[2 * i + 1]}));
  c.entries.push_back(Sample("s", {80.0, 81.2, 79.5}));
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  ExpectIndependentSearchFit(r);
  EXPECT_GT(r.iterations, 0);
  EXPECT_NEAR(r.detectionLimit, r.k, 1e-20);

  // The same data, cut short after one step, report that the fit did not converge.
  const CalibrationResult cut = FitCalibration(c, CalibrationOptions{1});
  EXPECT_FALSE(cut.ok);
  EXPECT_EQ(cut.error, "The extended fit did not converge in 1 Gauss-Newton steps.");
}

// The noisy standards above, one entry per peak, highest concentration first: the same
// fit as tests/data/calibration_expected.py gives, which sums over the points in any order.
TEST(ExtendedFit, OneEntryPerPeakInAnyOrder) {
  const struct {
    double concentration;
    double height;
  } peaks[] = {{1e-3, 156.991}, {1e-5, 45.633}, {1e-7, 1.529},  {1e-4, 98.439}, {1e-6, 10.313},
               {1e-3, 156.491}, {1e-7, 1.029},  {1e-5, 44.833}, {1e-6, 9.813},  {1e-4, 99.239}};
  Calibration c;
  c.model = CalibrationModel::Extended;
  c.entries.push_back(Sample("s", {80.0, 81.2, 79.5}));
  for (const auto& p : peaks) c.entries.push_back(Standard(p.concentration, {p.height}));
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  ExpectIndependentSearchFit(r);
  EXPECT_EQ(r.points, 10);
  ASSERT_EQ(r.standards.size(), 10u);
  for (const StandardRow& row : r.standards) {
    EXPECT_NEAR(row.fittedHeight, HeightAtLog(r, std::log10(row.concentration)), 1e-12);
    ASSERT_EQ(row.peakResiduals.size(), 1u);
    EXPECT_NEAR(row.residual, row.peakResiduals[0], 1e-12);
  }
  EXPECT_EQ(r.samples.at(0).entry, 0u);
}

// Concentrations a decade apart whose heights grow twentyfold each: no K makes
// log10(1 + 10c/K) twenty times log10(1 + c/K) (the ratio never passes 10), so the fit
// runs after K at infinity.
TEST(ExtendedFit, DataThatCannotDetermineSAndK) {
  const std::string undetermined =
      "The data do not determine S and K of the extended form: the heights do not bend as "
      "h = S*log10(1 + c/K) does.";
  Calibration c;
  c.model = CalibrationModel::Extended;
  c.entries = {Standard(1.0, {10.0}), Standard(10.0, {200.0}), Standard(100.0, {4000.0})};
  CalibrationResult r = FitCalibration(c);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, undetermined);

  // Equal heights at different concentrations: the curve would need K at 0.
  c.entries = {Standard(1e-4, {50.0, 50.0}), Standard(1e-3, {50.0}), Standard(1e-2, {50.0})};
  r = FitCalibration(c);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, undetermined);
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

CalibrationEntry Check(std::string name, double concentration, std::vector<double> heights) {
  CalibrationEntry e = Standard(concentration, std::move(heights));
  e.filePath = "check.wvd";
  e.role = CalibrationRole::Check;
  e.sampleName = std::move(name);
  return e;
}

TEST(CalibrationQuality, NernstsSlopeAtTheTemperatureAndCharge) {
  EXPECT_NEAR(NernstSlope(25, 1), 59.159, 0.001);
  EXPECT_NEAR(NernstSlope(37, 2), 30.77, 0.01);
  EXPECT_NEAR(NernstSlope(25, -1), -NernstSlope(25, 1), 1e-12);
  Calibration c = LineCalibration();
  CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.slopePercent, 100.0 * 59.0 / NernstSlope(25, 1), 1e-9);
  EXPECT_TRUE(r.slopePass);  // 99.7 %
  c.temperature = 50;        // Nernst's 64.1 mV: 92 %
  r = FitCalibration(c);
  EXPECT_NEAR(r.nernstSlope, NernstSlope(50, 1), 1e-12);
  EXPECT_FALSE(r.slopePass);
  c.slopeLowPercent = 90;
  EXPECT_TRUE(FitCalibration(c).slopePass);
}

// LineCalibration: the peaks spread by SS = 2 + 0 + 2 = 4 about their means on 5 - 3 = 2
// degrees of freedom; the line leaves SSR = 7.2, so the lack of fit is 3.2 on 3 - 2 = 1.
// F = 3.2 / (4 / 2) = 1.6, and P(F(1, 2) > 1.6) = 1 - sqrt(1.6 / 3.6) = 1/3.
TEST(CalibrationQuality, LackOfFitFromReplicates) {
  Calibration c = LineCalibration();
  CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.lackOfFit.tested);
  EXPECT_NEAR(r.lackOfFit.f, 1.6, 1e-12);
  EXPECT_EQ(r.lackOfFit.dfLackOfFit, 1);
  EXPECT_EQ(r.lackOfFit.dfPureError, 2);
  EXPECT_NEAR(r.lackOfFit.p, 1.0 / 3.0, 1e-10);
  EXPECT_FALSE(r.lackOfFit.flagged);
  // The middle standard bent away by 10 mV: the means no longer lie on a line.
  c.entries[1].heights = {82};
  r = FitCalibration(c);
  EXPECT_LT(r.lackOfFit.p, 0.05);
  EXPECT_TRUE(r.lackOfFit.flagged);
  EXPECT_GT(r.lackOfFit.sizePercent, kLackOfFitSizePercent);
  // Replicates that agree to 2 uV make a bend of the middle mean significant however small:
  // it is told by its size, the largest |found / known - 1| of the standards' means read
  // back through the line. With equal counts at x = -4, -3, -2 the line passes the middle at
  // the means' mean, so the middle's residual is (2 m - e1 - e3) / 3 and the slope
  // (e3 - e1) / 2 = 59.
  const auto tight = [](double middle) {
    return std::vector<CalibrationEntry>{Standard(1e-4, {10, 10.002}), Standard(1e-3, {middle, middle + 0.002}),
                                         Standard(1e-2, {128, 128.002})};
  };
  const struct {
    double middle;  // mV, the middle standard's first peak
    bool flagged;
  } bends[] = {{69.1, false}, {70.0, true}};
  for (const auto& b : bends) {
    c.entries = tight(b.middle);
    r = FitCalibration(c);
    ASSERT_TRUE(r.lackOfFit.tested);
    EXPECT_LT(r.lackOfFit.p, 1e-4) << b.middle;
    const double residual = (2.0 * (b.middle + 0.001) - 10.001 - 128.001) / 3.0;
    EXPECT_NEAR(r.lackOfFit.sizePercent, 100.0 * (std::pow(10.0, residual / 59.0) - 1.0), 1e-8) << b.middle;
    EXPECT_EQ(r.lackOfFit.flagged, b.flagged) << b.middle << " " << r.lackOfFit.sizePercent;
  }
  // Without replicates there is nothing to test against.
  c.entries = {Standard(1e-4, {10}), Standard(1e-3, {72}), Standard(1e-2, {128})};
  EXPECT_FALSE(FitCalibration(c).lackOfFit.tested);
  EXPECT_NEAR(FUpperTail(1.6, 1, 2), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(FUpperTail(0, 3, 4), 1.0, 0);
  EXPECT_TRUE(std::isnan(FUpperTail(1, 0, 4)));
}

// The line h = 247.4 + 59 log10(c) gives 70.4 mV at 1e-3. The checks show the electrode's
// sensitivity falling from 102 % to 98 % of the curve's between their runs at 1000 and
// 3000 s; samples of 1e-3 measured between them read high by the sensitivity at their
// own start time, which the correction divides out. A 10-minute wash row between C1 and
// Mid counts for nothing: the times, not the entries' places, say where Mid stands.
TEST(CalibrationQuality, ChecksRecoverAndBracketTheSensitivityByTime) {
  const double fitted = 70.4;
  const auto timed = [](CalibrationEntry e, double seconds) {
    e.startTime = seconds;
    return e;
  };
  Calibration c = LineCalibration();
  c.entries.pop_back();
  c.entries.push_back(timed(Sample("First", {fitted}), 500));                       // 3: before any check
  c.entries.push_back(timed(Check("C1", 1e-3, {fitted * 1.02}), 1000));             // 4: 102 %
  c.entries.push_back(timed(Sample("Wash", {}), 1100));                             // 5: no heights
  c.entries.push_back(timed(Sample("Mid", {fitted * 1.01, fitted * 1.01}), 1500));  // 6: a quarter on: 101 %
  c.entries.push_back(timed(Check("C2", 1e-3, {fitted * 0.98}), 3000));             // 7: 98 %
  c.entries.push_back(timed(Sample("Last", {fitted * 0.98}), 3600));                // 8: after the last: 98 %
  c.drift = DriftCorrection::Checks;
  CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.checks.size(), 2u);
  EXPECT_EQ(r.checks[0].name, "C1");
  EXPECT_NEAR(r.checks[0].sensitivity, 1.02, 1e-12);
  EXPECT_NEAR(r.checks[0].deviation, 0.02 * fitted, 1e-9);
  EXPECT_NEAR(r.checks[0].recoveryPercent, 100.0 * std::pow(10.0, 0.02 * fitted / 59.0), 1e-8);  // 105.6 %
  EXPECT_FALSE(r.checks[0].pass);
  EXPECT_NEAR(r.checks[1].sensitivity, 0.98, 1e-12);
  ASSERT_EQ(r.samples.size(), 4u);
  const struct {
    const char* name;
    double sensitivity;
  } expected[] = {{"First", 1.0}, {"Wash", 1.0}, {"Mid", 1.01}, {"Last", 0.98}};
  for (std::size_t i = 0; i < 4; ++i) {
    const SampleRow& row = r.samples[i];
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_NEAR(row.sensitivity, expected[i].sensitivity, 1e-12) << row.name;
    if (row.peaks > 0) {
      EXPECT_NEAR(row.concentration, 1e-3, 1e-12) << row.name;
    }
  }
  EXPECT_NE(CalibrationReport(c, r).find("\tHeights divided by the checks' sensitivity of 101.00 %.\n"),
            std::string::npos);
  // By the entries' places, as before, Mid would stand two thirds of the way: where a run's
  // start time is not known the places are all there is.
  c.entries[6].startTime.reset();
  r = FitCalibration(c);
  EXPECT_NEAR(r.samples[2].sensitivity, 1.02 - (2.0 / 3.0) * 0.04, 1e-12);
  // Without the correction the samples keep the change; a wider limit passes the checks.
  c.drift = DriftCorrection::None;
  c.checkLimitPercent = 15;
  r = FitCalibration(c);
  EXPECT_EQ(r.samples[2].sensitivity, 1.0);
  EXPECT_NEAR(r.samples[2].concentration, 1e-3 * std::pow(10.0, 0.01 * fitted / 59.0), 1e-12);
  EXPECT_TRUE(r.checks[0].pass);
  // Correction asked for with no checks is named.
  Calibration none = LineCalibration();
  none.drift = DriftCorrection::Checks;
  EXPECT_EQ(FitCalibration(none).warnings,
            std::vector<std::string>{"Drift correction by the checks is asked for, but there are no checks."});
}

// The blanks' limit of detection for a single measurement, alpha = beta = 5 %: with the
// blanks' mean 0, s^2 = 2.5 / 3 on n = 4 (3 degrees of freedom, t(0.95, 3) = 2.3533634348)
// and LineCalibration's line (s^2 = 2.4, n = 5, mean x -3, Sxx = 4, so that the height at
// x has the variance 2.4 (1/5 + (x + 3)^2 / 4)), the limit x_D solves
//   247.4 + 59 x = 2 t sqrt(2.5/3 * (1 + 1/4) + 2.4 (1/5 + (x + 3)^2 / 4)),
// x_D = -4.074508037207532 (a fixed point computed apart), 8.4235e-5. A falling line (an
// anion) and blanks mirrored give the same.
TEST(CalibrationQuality, BlanksGiveALimitOfDetection) {
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    Calibration c = LineCalibration();
    for (CalibrationEntry& e : c.entries)
      for (double& h : e.heights) h *= sign;
    CalibrationEntry blank;
    blank.filePath = "blank.wvd";
    blank.role = CalibrationRole::Blank;
    blank.heights = {0.5 * sign, -0.5 * sign, 1.0 * sign, -1.0 * sign};
    c.entries.push_back(blank);
    CalibrationResult r = FitCalibration(c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(std::log10(r.blankDetectionLimit), -4.074508037207532, 1e-9);
    EXPECT_EQ(r.samples.size(), 1u);  // a blank is no sample
    // Without the curve's uncertainty it would lie at 2 t s_b sqrt(1 + 1/4) / 59 - 247.4 / 59.
    EXPECT_GT(r.blankDetectionLimit,
              std::pow(10.0, (2 * 2.3533634348018 * std::sqrt(2.5 / 3.0 * 1.25) - 247.4) / 59.0) * 1.001);
    c.entries.back().heights = {0.5};
    r = FitCalibration(c);
    EXPECT_TRUE(std::isnan(r.blankDetectionLimit));
    EXPECT_EQ(r.warnings,
              std::vector<std::string>{"The blanks have fewer than two values: no limit of detection from them."});
    c.entries.pop_back();
    EXPECT_TRUE(std::isnan(FitCalibration(c).blankDetectionLimit));
  }
  EXPECT_NEAR(StudentTQuantile(0.95, 3), 2.3533634348018, 1e-9);
}

// Carry-over in concentration: after High at 1e-2 (128.4 mV on the line 247.4 + 59 x),
// Low's peaks after its first stand at 1e-4 (11.4 mV); its first at c_first gives
// (c_first - 1e-4) / (1e-2 - 1e-4). A first peak 1 mV up on the low one is 4 % in
// concentration and 0.04 % of the step, which the old figure in mV made 0.9 %.
TEST(CalibrationQuality, CarryOverInConcentrationAfterAHigherEntry) {
  const auto at = [](double c) { return 247.4 + 59.0 * std::log10(c); };
  const struct {
    const char* what;
    double first;  // mol/L, the low entry's first result
    double limit;  // %
    double percent;
    bool flagged;
  } cases[] = {
      {"2 % of the step", 1e-4 + 0.02 * (1e-2 - 1e-4), 1.0, 2.0, true},
      {"within the limit", 1e-4 + 0.005 * (1e-2 - 1e-4), 1.0, 0.5, false},
      {"under a lab's wider limit", 1e-4 + 0.02 * (1e-2 - 1e-4), 2.5, 2.0, false},
      {"1 mV up", 1e-4 * std::pow(10.0, 1.0 / 59.0), 1.0, 100.0 * 1e-4 * (std::pow(10.0, 1.0 / 59.0) - 1) / 9.9e-3,
       false},
      {"a first result low", 0.9e-4, 1.0, -100.0 * 1e-5 / 9.9e-3, false},
  };
  for (const auto& k : cases) {
    Calibration c = LineCalibration();
    c.carryOverLimitPercent = k.limit;
    c.entries.pop_back();
    c.entries.push_back(Sample("High", {at(1e-2), at(1e-2)}));              // 3: after a lower standard: none
    c.entries.push_back(Sample("Low", {at(k.first), at(1e-4), at(1e-4)}));  // 4
    c.entries.push_back(Sample("One", {at(1e-5)}));                         // 5: one peak: none
    const CalibrationResult r = FitCalibration(c);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.carryOver.size(), 1u) << k.what;
    const CarryOverRow& row = r.carryOver[0];
    EXPECT_EQ(row.entry, 4u);
    EXPECT_EQ(row.name, "Low");
    EXPECT_EQ(row.after, 3u);
    EXPECT_EQ(row.afterName, "High");
    EXPECT_NEAR(row.percent, k.percent, 1e-6) << k.what;
    EXPECT_EQ(row.flagged, k.flagged) << k.what;
  }
}

TEST(CalibrationQuality, PeaksAndInjectionsThatDisagreeAreNamed) {
  Calibration c = LineCalibration();
  c.entries[3].injections = 3;  // River: 2 peaks
  c.entries[1].injections = 1;  // one peak of one injection: fine
  c.entries[0].injections = 1;
  c.entries[0].peakNumbers = {1, 2};  // chosen peaks: no warning
  EXPECT_EQ(FitCalibration(c).warnings,
            std::vector<std::string>{"Entry 4 (sample.wvd): 3 injections, 2 peaks: peaks merged?"});
  c.entries[3].injections = 1;
  EXPECT_EQ(FitCalibration(c).warnings,
            std::vector<std::string>{"Entry 4 (sample.wvd): 1 injection, 2 peaks: noise taken for peaks?"});
  // A blank of plain carrier has no peak at its three injections: only the blanks' own
  // warning, not a merged peak; a blank with more peaks than injections is still named.
  c.entries[3].injections = 2;
  CalibrationEntry blank;
  blank.filePath = "carrier.wvd";
  blank.role = CalibrationRole::Blank;
  blank.injections = 3;
  c.entries.push_back(blank);
  EXPECT_EQ(FitCalibration(c).warnings,
            std::vector<std::string>{"The blanks have fewer than two values: no limit of detection from them."});
  c.entries.back().heights = {0.4, -0.3, 0.2, 0.5};
  EXPECT_EQ(FitCalibration(c).warnings,
            std::vector<std::string>{"Entry 5 (carrier.wvd): 3 injections, 4 peaks: noise taken for peaks?"});
}

// The places the analysis noted: a cycle that held no peak, and peaks whose carrier stands
// on the tail of the injections before them by more than kOnTailSharePercent of their
// height, told with their numbers and the largest excess.
TEST(CalibrationQuality, InjectionsWithoutAPeakAndPeaksOnATailAreTold) {
  const auto placed = [](CalibrationEntry e, std::vector<double> excess) {
    for (std::size_t k = 0; k < excess.size(); ++k) {
      PeakPlace p;
      p.injection = static_cast<int>(k) + 1;
      p.excess = excess[k];
      p.decaying = excess[k] > 0;
      e.places.push_back(p);
    }
    return e;
  };
  const struct {
    const char* what;
    HeightRule rule;
    CalibrationEntry entry;
    std::vector<std::string> warnings;
    std::vector<int> tailPeaks;
  } cases[] = {
      {"the strong standard's later peaks",
       HeightRule::Baseline,
       placed(Standard(1e-2, {128, 129, 130}), {0, 6.1, 5.9}),
       {"peaks 2\xE2\x80\x93"
        "3 of Entry 4 (std.wvd) start 6.1 mV above the carrier: lengthen the cycle"},
       {2, 3}},
      {"a named one and its chosen peaks",
       HeightRule::Baseline,
       [&] {
         CalibrationEntry e = placed(Sample("std-1e-2", {129, 130}), {0.2, 1.4});
         e.peakNumbers = {1, 3};
         return e;
       }(),
       {"peak 3 of std-1e-2 starts 1.4 mV above the carrier: lengthen the cycle"},
       {3}},
      // 1 % of 130 mV is 1.3 mV.
      {"a tail under the share", HeightRule::Baseline, placed(Standard(1e-2, {128, 130}), {0, 1.29}), {}, {}},
      {"peaks 1, 3 and 4 of four",
       HeightRule::Baseline,
       placed(Standard(1e-2, {130, 130, 130, 130}), {1.5, 0, 2, 3}),
       {"peaks 1, 3\xE2\x80\x93"
        "4 of Entry 4 (std.wvd) start 3.0 mV above the carrier: lengthen the cycle"},
       {1, 3, 4}},
      // A carrier that stands higher without falling has drifted: no tail.
      {"a drifted carrier",
       HeightRule::Baseline,
       [&] {
         CalibrationEntry e = placed(Standard(1e-2, {128, 130}), {0, 2});
         e.places[1].decaying = false;
         return e;
       }(),
       {},
       {}},
      // The activity scale takes the tail off.
      {"in the activity scale", HeightRule::Activity, placed(Standard(1e-2, {128, 129, 130}), {0, 6.1, 5.9}), {}, {}},
      {"a cycle without a peak",
       HeightRule::Baseline,
       [&] {
         CalibrationEntry e = placed(Standard(1e-2, {128, 130}), {0, 0});
         e.injections = 3;
         e.emptyInjections = {2};
         return e;
       }(),
       {"Entry 4 (std.wvd): injection 2 holds no peak"},
       {}},
      {"two of four",
       HeightRule::Baseline,
       [&] {
         CalibrationEntry e = placed(Standard(1e-2, {128, 130}), {0, 0});
         e.injections = 4;
         e.emptyInjections = {1, 3};
         return e;
       }(),
       {"Entry 4 (std.wvd): injections 1, 3 hold no peak"},
       {}},
  };
  for (const auto& k : cases) {
    Calibration c = LineCalibration();
    c.analysis.heights = k.rule;
    c.entries.pop_back();
    c.entries.push_back(k.entry);
    const CalibrationResult r = FitCalibration(c);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.warnings, k.warnings) << k.what;
    if (k.tailPeaks.empty()) {
      EXPECT_TRUE(r.tails.empty()) << k.what;
      continue;
    }
    ASSERT_EQ(r.tails.size(), 1u) << k.what;
    EXPECT_EQ(r.tails[0].entry, 3u) << k.what;
    EXPECT_EQ(r.tails[0].peaks, k.tailPeaks) << k.what;
  }
}

}  // namespace
}  // namespace marvane
