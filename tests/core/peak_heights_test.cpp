// Peak heights of a calibration taken from its data files: the file's own axes and
// potential shift, the analysis's parameters, the chosen peak numbers, and data files
// that are missing or damaged.

#include "analysis/peak_heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration/calibration_fit.h"
#include "calibration_runs.h"
#include "test_support.h"
#include "units/nernst.h"

namespace marvane {
namespace {

class PeakHeightsTest : public ::testing::Test {
 protected:
  std::filesystem::path Run(const std::string& name, const std::vector<double>& heights) {
    const std::filesystem::path file = dir.path() / name;
    test::WriteRun(file, heights);
    return file;
  }
  CalibrationEntry Entry(const std::filesystem::path& file, std::vector<int> peaks = {}) {
    CalibrationEntry e;
    e.filePath = file.string();
    e.peakNumbers = std::move(peaks);
    return e;
  }
  test::TempFolder dir;
};

// 30 mV lies above Hi only on the file's own +-200 mV axis (24 mV; the default 1 V axis
// would ask for 120 mV), and the stored potentials reach only 20 mV before the file's
// shift of 10 mV is added.
TEST_F(PeakHeightsTest, UsesTheFilesOwnAxesAndShift) {
  const RunPeaks run = TakeRunPeaks(Run("a.wvd", {30, 150, -60}), PeakHeightAnalysis{});
  ASSERT_TRUE(run.ok) << run.error;
  ASSERT_EQ(run.heights.size(), 3u);
  EXPECT_NEAR(run.heights[0], 30, 1e-9);
  EXPECT_NEAR(run.heights[1], 150, 1e-9);
  EXPECT_NEAR(run.heights[2], -60, 1e-9);  // a downward peak keeps its sign
  // A cut-off of 15 % detects above 36 mV: the first peak is gone.
  const RunPeaks higher = TakeRunPeaks(dir.path() / "a.wvd", PeakHeightAnalysis{10, 15, false});
  ASSERT_EQ(higher.heights.size(), 2u);
  EXPECT_NEAR(higher.heights[0], 150, 1e-9);
}

// Points on u = 0.2 - 0.04 (x - 0.5)^2 V around the maximum: the highest samples are
// 0.19 V, the parabola's vertex 0.2 V.
TEST_F(PeakHeightsTest, HeightMethodOfTheAnalysis) {
  PointSeries s;
  int i = 0;
  for (double v : {0.0, -0.05, 0.11, 0.19, 0.19, 0.11, -0.05, 0.0}) s.Append(DataPoint::Make(i++, v));
  const std::filesystem::path file = dir.path() / "parabola.wvd";
  ASSERT_TRUE(WriteDataFile(file, s, DefaultMethodRecord(), std::nullopt));
  const RunPeaks maximum = TakeRunPeaks(file, PeakHeightAnalysis{10, 10, false});
  ASSERT_EQ(maximum.heights.size(), 1u);
  EXPECT_NEAR(maximum.heights[0], 190, 1e-9);
  const RunPeaks calculated = TakeRunPeaks(file, PeakHeightAnalysis{10, 10, true});
  ASSERT_EQ(calculated.heights.size(), 1u);
  EXPECT_NEAR(calculated.heights[0], 200, 1e-7);
}

TEST_F(PeakHeightsTest, ChosenPeaksInTheirOrder) {
  const RunPeaks run = TakeRunPeaks(Run("s1.wvd", {40, 50, 60}), PeakHeightAnalysis{});
  CalibrationEntry all = Entry(dir.path() / "s1.wvd");
  std::string error;
  ASSERT_TRUE(SelectHeights(run, 0, all, error)) << error;
  EXPECT_EQ(all.heights.size(), 3u);
  CalibrationEntry some = Entry(dir.path() / "s1.wvd", {3, 1});
  ASSERT_TRUE(SelectHeights(run, 0, some, error)) << error;
  ASSERT_EQ(some.heights.size(), 2u);
  EXPECT_NEAR(some.heights[0], 60, 1e-9);
  EXPECT_NEAR(some.heights[1], 40, 1e-9);

  CalibrationEntry beyond = Entry(dir.path() / "s1.wvd", {2, 5});
  beyond.heights = {1, 2};
  EXPECT_FALSE(SelectHeights(run, 1, beyond, error));
  EXPECT_EQ(error, "Entry 2 (s1.wvd): the run has 3 peaks; there is no peak 5.");
  EXPECT_EQ(beyond.heights, (std::vector<double>{1, 2}));
  const RunPeaks one = TakeRunPeaks(Run("one.wvd", {40}), PeakHeightAnalysis{});
  CalibrationEntry second = Entry(dir.path() / "one.wvd", {2});
  EXPECT_FALSE(SelectHeights(one, 0, second, error));
  EXPECT_EQ(error, "Entry 1 (one.wvd): the run has 1 peak; there is no peak 2.");
}

TEST_F(PeakHeightsTest, MissingAndDamagedFilesAreNamed) {
  const std::filesystem::path missing = dir.path() / "gone.wvd";
  CalibrationEntry e = Entry(missing);
  std::string error;
  EXPECT_FALSE(SelectHeights(TakeRunPeaks(missing, PeakHeightAnalysis{}), 0, e, error));
  EXPECT_EQ(error, "Entry 1 (gone.wvd): " + missing.string() + " could not be opened: No such file or directory.");

  const std::filesystem::path cut = Run("cut.wvd", {40});
  std::vector<std::uint8_t> bytes = test::ReadAll(cut);
  bytes.resize(bytes.size() - 5);
  test::WriteAll(cut, bytes);
  const RunPeaks damaged = TakeRunPeaks(cut, PeakHeightAnalysis{});
  EXPECT_FALSE(damaged.ok);
  EXPECT_EQ(damaged.error, cut.string() + " is not a data file of this program, or it is damaged: it ends too early.");
}

TEST_F(PeakHeightsTest, EveryEntryAfreshAndEachFileOnce) {
  Calibration c;
  c.entries = {Entry(Run("std.wvd", {40, 99, 158})), Entry(dir.path() / "std.wvd", {2}), Entry(dir.path() / "gone.wvd"),
               Entry(dir.path() / "std.wvd", {4})};
  c.entries[2].heights = {12};  // from before: dropped, since the file is gone
  const std::vector<std::string> errors = TakePeakHeights(c);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");
  EXPECT_EQ(errors[2].rfind("Entry 3 (gone.wvd): ", 0), 0u) << errors[2];
  EXPECT_EQ(errors[3], "Entry 4 (std.wvd): the run has 3 peaks; there is no peak 4.");
  EXPECT_EQ(c.entries[0].heights.size(), 3u);
  ASSERT_EQ(c.entries[1].heights.size(), 1u);
  EXPECT_NEAR(c.entries[1].heights[0], 99, 1e-9);
  EXPECT_TRUE(c.entries[2].heights.empty());
  EXPECT_TRUE(c.entries[3].heights.empty());
}

// From the runs to the fit: x = -4, -4, -3, -2, -2 and h = 39, 41, 99, 157, 159 give
// S = 236 / 4 = 59 and a = 99 + 3 * 59 = 276 (worked in calibration_tool_test.cpp).
TEST_F(PeakHeightsTest, RunsToTheFit) {
  Calibration c;
  CalibrationEntry low = Entry(Run("low.wvd", {39, 41}));
  low.concentration = 1e-4;
  CalibrationEntry mid = Entry(Run("mid.wvd", {99}));
  mid.concentration = 1e-3;
  CalibrationEntry high = Entry(Run("high.wvd", {157, 159}));
  high.concentration = 1e-2;
  c.entries = {low, mid, high};
  for (const std::string& error : TakePeakHeights(c)) EXPECT_EQ(error, "");
  const CalibrationResult r = FitCalibration(c);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.slope, 59, 1e-9);
  EXPECT_NEAR(r.intercept, 276, 1e-8);
}

TEST(PeakList, AsTyped) {
  const struct {
    const char* text;
    bool ok;
    std::vector<int> peaks;
    const char* error;
  } cases[] = {
      {"all", true, {}, ""},
      {"", true, {}, ""},
      {"  all ", true, {}, ""},
      {"1, 2, 3", true, {1, 2, 3}, ""},
      {"3 1,,2", true, {3, 1, 2}, ""},
      {"1000000", true, {1000000}, ""},
      {"0",
       false,
       {9},
       "The peaks must be \"all\" or peak numbers from 1 to 1000000 separated by commas; \"0\" is not one."},
      {"1, x",
       false,
       {9},
       "The peaks must be \"all\" or peak numbers from 1 to 1000000 separated by commas; \"x\" is not one."},
      {"1.5",
       false,
       {9},
       "The peaks must be \"all\" or peak numbers from 1 to 1000000 separated by commas; \"1.5\" is not one."},
      {"-2",
       false,
       {9},
       "The peaks must be \"all\" or peak numbers from 1 to 1000000 separated by commas; \"-2\" is not one."},
      {"2, 2", false, {9}, "The peak 2 is given twice."},
      {"1000001",
       false,
       {9},
       "The peaks must be \"all\" or peak numbers from 1 to 1000000 separated by commas; \"1000001\" is not one."},
  };
  for (const auto& k : cases) {
    std::vector<int> peaks = {9};
    std::string error;
    EXPECT_EQ(ParsePeakList(k.text, peaks, error), k.ok) << k.text;
    EXPECT_EQ(peaks, k.peaks) << k.text;
    EXPECT_EQ(error, k.error) << k.text;
  }
  EXPECT_EQ(PeakListText({}), "all");
  EXPECT_EQ(PeakListText({4, 1}), "4, 1");
}

TEST(PeakList, AnalysisAsReportParameters) {
  const PeakHeightAnalysis a{2.5, 7, true};
  const ReportParameters p = ReportParametersOf(a);
  EXPECT_EQ(p.peakWidth, 2.5);
  EXPECT_EQ(p.cutOffLevel, 7);
  EXPECT_EQ(p.peakHeightMethod, kPeakHeightCalculated);
  EXPECT_EQ(AnalysisOf(p), a);
  EXPECT_EQ(AnalysisText(a), "width 2.5 s, cut-off 7 %, calculated");
  EXPECT_EQ(AnalysisText(PeakHeightAnalysis{}), "width 10.0 s, cut-off 10 %, maximum");
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

TEST(BaselineLevel, TheTroughOfRunningMeans) {
  const struct {
    std::vector<double> values;
    bool rising;
    double level;
  } cases[] = {
      {{5}, true, 5},
      {{3, 1}, true, 2},            // fewer points than a run: their mean
      {{1, 2, 3, 4, 10}, true, 2},  // the first three, before the rise
      {{1, 2, 3, 4, 10}, false, 17.0 / 3},
      {{12, 11, 10, 10, 10, 11}, true, 10},   // a tail dying away, then the rise
      {{10, 10, 0, 10, 10}, true, 20.0 / 3},  // one spike moves it by a third
  };
  for (const auto& k : cases) EXPECT_NEAR(BaselineLevel(k.values, k.rising), k.level, 1e-12) << k.level;
  EXPECT_TRUE(std::isnan(BaselineLevel({}, true)));
}

// A carrier that stands at another level before each peak (40, 45 and 50 mV: an offset and
// drift, each step within two thirds of the threshold of 10 mV used below), with peaks of 50 mV up, 80 mV down and 150
// mV up, one point a second, the shift 0.
// One point a second, in mV.
void AddMv(PointSeries& s, double mv) { s.Append(DataPoint::Make(static_cast<double>(s.size()), mv / 1000.0)); }
// A peak of five points on the carrier.
void AddPeak(PointSeries& s, double carrierMv, double heightMv) {
  for (double share : {0.25, 0.75, 1.0, 0.75, 0.25}) AddMv(s, carrierMv + share * heightMv);
}

PointSeries CarrierWithPeaks() {
  PointSeries s;
  const struct { double carrier, height; } peaks[] = {{40, 50}, {45, -80}, {50, 150}};
  for (const auto& p : peaks) {
    for (int i = 0; i < 10; ++i) AddMv(s, p.carrier);
    AddPeak(s, p.carrier, p.height);
  }
  for (int i = 0; i < 5; ++i) AddMv(s, 50);
  return s;
}

TEST(CalibrationPeakHeights, FromTheBaselineBeforeEachPeak) {
  PeakHeightAnalysis analysis;
  analysis.heights = HeightRule::Baseline;
  analysis.thresholdMv = 10;
  const PointSeries series = CarrierWithPeaks();
  std::optional<std::vector<double>> h = CalibrationPeakHeights(series, 0, 1.0, analysis);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->size(), 3u);
  EXPECT_NEAR((*h)[0], 50, 1e-9);
  EXPECT_NEAR((*h)[1], -80, 1e-9);
  EXPECT_NEAR((*h)[2], 150, 1e-9);
  // The parabola's vertex, fitted to the peak above the same baseline: the report's fit of
  // the first peak with the carrier taken off, and the same share of each peak.
  analysis.calculatedHeight = true;
  h = CalibrationPeakHeights(series, 0, 1.0, analysis);
  ASSERT_TRUE(h && h->size() == 3u);
  const PeakFitResult first = PeakFit(series, -0.040, 12);
  ASSERT_EQ(first.outcome, PeakFitOutcome::Fitted);
  EXPECT_NEAR((*h)[0], first.vertex.height * 1000, 1e-9);
  EXPECT_NEAR((*h)[0] / 50, (*h)[2] / 150, 1e-9);
  EXPECT_NE((*h)[0], 50);
  // A threshold above the smallest peak passes it by.
  analysis.calculatedHeight = false;
  analysis.thresholdMv = 60;
  h = CalibrationPeakHeights(series, 0, 1.0, analysis);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->size(), 2u);
  EXPECT_NEAR((*h)[0], -80, 1e-9);
  EXPECT_NEAR((*h)[1], 150, 1e-9);
  // The percentage of the axis, as the report's cut-off: 2 % of 1 V starts a peak 24 mV off.
  analysis.thresholdMv = 0;
  analysis.cutOffLevel = 2;
  h = CalibrationPeakHeights(series, 0, 1.0, analysis);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->size(), 3u);
}

// A run that begins while the previous, stronger solution still washes out (the carrier
// coming back from 64 to 21 mV), then two peaks of 100 mV; sign -1 mirrors it, as an
// anion's electrode gives it.
PointSeries WashOutThenTwoPeaks(double sign) {
  PointSeries s;
  for (double mv : {64.0, 48.0, 35.0, 27.0, 23.0, 22.0, 21.0, 21.0, 21.0, 21.0, 21.0}) AddMv(s, sign * mv);
  for (int peak = 0; peak < 2; ++peak) {
    AddPeak(s, sign * 21, sign * 100);
    for (int i = 0; i < 8; ++i) AddMv(s, sign * 21);
  }
  return s;
}

TEST(CalibrationPeakHeights, OnlyTheIonsWayStartsAPeak) {
  PeakHeightAnalysis analysis;
  analysis.heights = HeightRule::Baseline;
  analysis.thresholdMv = 5;
  // Both ways, the wash-out starts a peak that never comes back to its start: the real
  // peaks are lost in it, and its one height is the top's above 64 mV.
  std::optional<std::vector<double>> h = CalibrationPeakHeights(WashOutThenTwoPeaks(1), 0, 1.0, analysis);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->size(), 1u);
  EXPECT_NEAR(h->front(), 121.0 - 64.0, 1e-9);
  // The ion's way only: the wash-out is baseline, and the peaks stand on the settled carrier.
  for (int way : {+1, -1}) {
    h = CalibrationPeakHeights(WashOutThenTwoPeaks(way), 0, 1.0, analysis, way);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->size(), 2u) << way;
    EXPECT_NEAR((*h)[0], way * 100.0, 1e-9);
    EXPECT_NEAR((*h)[1], way * 100.0, 1e-9);
  }

  // The calibration takes the way from the ion's charge, and only for heights above the
  // baseline.
  Calibration c;
  c.analysis = analysis;
  EXPECT_EQ(PeakDirection(c), 1);
  c.charge = -2;
  EXPECT_EQ(PeakDirection(c), -1);
  c.analysis.heights = HeightRule::Zero;
  EXPECT_EQ(PeakDirection(c), 0);
}

TEST(CalibrationPeakHeights, FromZeroTheCarrierMergesThePeaks) {
  // The report's rule with the same threshold: the carrier never comes back near zero.
  PeakHeightAnalysis analysis;
  analysis.thresholdMv = 10;
  const std::optional<std::vector<double>> h = CalibrationPeakHeights(CarrierWithPeaks(), 0, 1.0, analysis);
  ASSERT_TRUE(h);
  ASSERT_EQ(h->size(), 1u);  // one peak, from the first point above 10 mV to the end
  EXPECT_NEAR(h->front(), 200, 1e-9);
}

TEST(RunInjections, TheCyclesBegunUpToTheCount) {
  const MethodRecord method = DefaultMethodRecord();  // three cycles of 30 s
  EXPECT_EQ(RunInjections(method, 0), 1);
  EXPECT_EQ(RunInjections(method, 29.9), 1);
  EXPECT_EQ(RunInjections(method, 30), 2);
  EXPECT_EQ(RunInjections(method, 65), 3);
  EXPECT_EQ(RunInjections(method, 100), 3);
  EXPECT_EQ(RunInjections(method, -1), 0);
}

}  // namespace
}  // namespace marvane

// --- Runs of a method with its injections' timing ----------------------------------------

namespace marvane {
namespace {

// A method of cycles of cycleSeconds, cycles of them, points every 0.1 s, its potential
// axis from minText to maxText.
MethodRecord CycleMethod(double cycleSeconds, int cycles, const char* minText = "-100",
                         const char* maxText = "300 mV") {
  MethodRecord m = DefaultMethodRecord();
  m.period = Real48::Saturating(0.1);
  m.potentialMinText.set(minText);
  m.potentialMaxText.set(maxText);
  m.valveProgram.switchTimes[0].set("0,1,1," + std::to_string(cycleSeconds - 2));
  m.valveProgram.switchTimes[1].set("1,1," + std::to_string(cycleSeconds - 2));
  m.valveProgram.cycleTimeText.set(std::to_string(cycleSeconds));
  m.valveProgram.cycleCountText.set(std::to_string(cycles));
  return m;
}

// An electrode's potential of the ion's activity in the flow line: the carrier's activity
// 1 at carrierMv, and each injection k adding sizes[k] * g(t - (3 s + k * cycle)), where
// g rises as sin^2 over riseSeconds to 1 and then falls exponentially with decay per
// second: the responses add in the activity, and a strong one's tail reaches the next.
struct ActivityRun {
  double slope = 59.16;  // mV per decade, signed
  double carrierMv = 20;
  double cycle = 10;
  double rise = 2;
  double decay = 1;
  std::vector<double> sizes;
  double driftMvPerSecond = 0;

  double Activity(double t) const {
    double a = 1;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
      const double since = t - (3.0 + cycle * static_cast<double>(k));
      if (since <= 0) continue;
      const double pi = 3.14159265358979323846;
      const double g =
          since < rise ? std::pow(std::sin(pi * since / (2 * rise)), 2) : std::exp(-decay * (since - rise));
      a += sizes[k] * g;
    }
    return a;
  }
  double Mv(double t) const { return carrierMv + driftMvPerSecond * t + slope * std::log10(Activity(t)); }
  // The height injection k would have alone.
  double AloneMv(std::size_t k) const { return slope * std::log10(1 + sizes[k]); }

  PointSeries Series() const {
    PointSeries s;
    const int points = static_cast<int>(std::lround(cycle * static_cast<double>(sizes.size()) / 0.1));
    for (int i = 1; i <= points; ++i) s.Append(DataPoint::Make(i * 0.1, Mv(i * 0.1) / 1000.0));
    return s;
  }
  std::filesystem::path Write(const std::filesystem::path& file) const {
    EXPECT_TRUE(WriteDataFile(file, Series(), CycleMethod(cycle, static_cast<int>(sizes.size())), std::nullopt));
    return file;
  }
};

PeakHeightAnalysis Rule(HeightRule rule, double thresholdMv = 0, double cutOff = 10) {
  PeakHeightAnalysis a;
  a.heights = rule;
  a.thresholdMv = thresholdMv;
  a.cutOffLevel = cutOff;
  return a;
}

class InjectionPeaksTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
};

// A run of plateau peaks, as a long sample plug gives them: from the carrier at 20 mV each
// rises evenly over 4.5 s from 3 s into its cycle of 20 s, stays 3 s at heightMv above it
// and falls back with a time constant of 1 s; points every 0.1 s.
std::filesystem::path WritePlateaus(const std::filesystem::path& file, double heightMv, int injections = 3) {
  PointSeries s;
  for (int i = 1; i <= injections * 200; ++i) {
    const double t = i * 0.1;
    const double since = std::fmod(t, 20.0) - 3.0;
    double share = 0;
    if (since > 0 && since < 4.5) share = since / 4.5;
    if (since >= 4.5 && since < 7.5) share = 1;
    if (since >= 7.5) share = std::exp(-(since - 7.5));
    s.Append(DataPoint::Make(t, (20 + heightMv * share) / 1000.0));
  }
  EXPECT_TRUE(WriteDataFile(file, s, CycleMethod(20, injections), std::nullopt));
  return file;
}

// Three peaks of 60.5 mV on an axis of -100 to 300 mV at the 10 % cut-off: the documented
// threshold is 1.2 * 10 % * 300 mV = 36 mV. The carrier's level is taken before each rise
// began, so the rising edge below the threshold does not lift it and the plateau is found.
TEST_F(InjectionPeaksTest, TheThresholdIsTheDocumentedOneAboveTheCarrierBeforeTheRise) {
  const std::filesystem::path file = WritePlateaus(dir.path() / "small.wvd", 60.5);
  for (HeightRule rule : {HeightRule::Baseline, HeightRule::Activity}) {
    const RunPeaks peaks = TakeRunPeaks(file, Rule(rule), 1, 59.16);
    ASSERT_TRUE(peaks.ok) << peaks.error;
    ASSERT_EQ(peaks.heights.size(), 3u) << HeightRuleName(rule);
    for (double h : peaks.heights) EXPECT_NEAR(h, 60.5, 1e-9) << HeightRuleName(rule);
  }
  // 37 mV plateaus pass 36 mV; 35 mV ones do not.
  for (const auto& [mv, found] : {std::pair{37.0, 3u}, {35.0, 0u}}) {
    EXPECT_EQ(TakeRunPeaks(WritePlateaus(dir.path() / "edge.wvd", mv), Rule(HeightRule::Baseline), 1).heights.size(),
              found)
        << mv;
  }
}

// A strong standard's tail stands far above the carrier when the next injection comes (it
// never comes back within two thirds of the threshold): each injection is looked for in
// its own cycle, so the three give three heights, and a cycle without a peak is told.
TEST_F(InjectionPeaksTest, OneHeightForEachInjectionInItsOwnCycle) {
  ActivityRun run;
  run.decay = 0.8;
  run.sizes = {1e4, 1e4, 1e4};  // 236.6 mV; the tail is 31 mV up at the next rise
  ASSERT_GT(run.Mv(13.0) - run.carrierMv, 30.0);
  const RunPeaks three = TakeRunPeaks(run.Write(dir.path() / "strong.wvd"), Rule(HeightRule::Baseline, 5), 1);
  ASSERT_TRUE(three.ok) << three.error;
  EXPECT_EQ(three.injections, 3);
  ASSERT_EQ(three.heights.size(), 3u);
  EXPECT_TRUE(three.emptyInjections.empty());
  ASSERT_EQ(three.places.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(three.places[k].injection, k + 1);
    EXPECT_NEAR(three.places[k].phase, 5.0, 0.051) << k;  // the top, 2 s after the rise began at 3 s
    EXPECT_NEAR(three.places[k].startPhase, 3.0, 0.051) << k;
  }
  EXPECT_NEAR(three.heights[0], run.AloneMv(0), 0.01);
  // The second injection of three gave no peak.
  run.sizes = {100, 0, 100};
  const RunPeaks gap = TakeRunPeaks(run.Write(dir.path() / "gap.wvd"), Rule(HeightRule::Baseline, 5), 1);
  ASSERT_EQ(gap.heights.size(), 2u);
  EXPECT_EQ(gap.emptyInjections, std::vector<int>{2});
  EXPECT_EQ(gap.places[1].injection, 3);
}

// The heights of a strong standard's injections on the tail of the one before: above the
// baseline they come out low, by about the tail's height at their rise, and that excess
// over the run's carrier is noted; in the activity scale the tail, decaying exponentially,
// is taken off at the peak's time and each height is the injection's own.
TEST_F(InjectionPeaksTest, TheActivityScaleTakesTheTailOff) {
  for (double slope : {59.16, -59.16}) {
    SCOPED_TRACE(slope);
    ActivityRun run;
    run.slope = slope;
    run.decay = 0.8;
    run.sizes = {1e4, 1e4, 1e4};
    const std::filesystem::path file = run.Write(dir.path() / "tail.wvd");
    const int way = slope > 0 ? 1 : -1;
    const RunPeaks baseline = TakeRunPeaks(file, Rule(HeightRule::Baseline, 5), way, slope);
    const RunPeaks activity = TakeRunPeaks(file, Rule(HeightRule::Activity, 5), way, slope);
    ASSERT_EQ(baseline.heights.size(), 3u);
    ASSERT_EQ(activity.heights.size(), 3u);
    const double tailAtRise = std::fabs(run.Mv(13.0) - run.carrierMv);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(activity.heights[k], run.AloneMv(k), 0.01) << k;
      EXPECT_NEAR(activity.places[k].excess, baseline.places[k].excess, 1e-12) << k;
      if (k == 0) {
        EXPECT_NEAR(baseline.heights[k], run.AloneMv(k), 0.01);
        EXPECT_EQ(baseline.places[k].excess, 0.0);
        continue;
      }
      EXPECT_LT(std::fabs(baseline.heights[k]), std::fabs(run.AloneMv(k)) - 0.8 * tailAtRise) << k;
      EXPECT_GT(baseline.places[k].excess, 0.8 * tailAtRise) << k;
    }
  }
}

TEST(ActivityHeight, AnExponentialTailIsTakenToThePeaksTimeAndOff) {
  const double slope = 59.16;
  const auto mv = [&](double a) { return 10 + slope * std::log10(a); };
  std::vector<double> times, values;
  for (int i = 0; i <= 20; ++i) {
    times.push_back(20 + 0.25 * i);
    values.push_back(mv(1 + 3.0 * std::exp(-0.7 * (times.back() - 20))));
  }
  // The peak 4 s after the last point: 500 of its own and the tail's 3 e^(-0.7 * 9).
  const double tail = 3.0 * std::exp(-0.7 * 9);
  EXPECT_NEAR(ActivityHeight(times, values, 10, 29, mv(1 + 500 + tail), slope), slope * std::log10(501.0), 1e-9);
  // An excess that does not decay stands as it is.
  const std::vector<double> flat(times.size(), mv(1.02));
  EXPECT_NEAR(ActivityHeight(times, flat, 10, 29, mv(1.02 + 500), slope), slope * std::log10(501.0), 1e-9);
  // None above the carrier: nothing to take off.
  const std::vector<double> carrier(times.size(), 10.0);
  EXPECT_NEAR(ActivityHeight(times, carrier, 10, 29, mv(501), slope), slope * std::log10(501.0), 1e-9);
  EXPECT_TRUE(std::isnan(ActivityHeight(times, carrier, 10, 29, mv(501), 0)));
}

// A blank of plain carrier has no peak: it is measured where the standards' peaks stand
// in their cycles, above the carrier's level before their start, one value an injection,
// for an anion as for a cation.
TEST_F(InjectionPeaksTest, ABlankOfPlainCarrierIsMeasuredAtTheStandardsPeakTimes) {
  for (int charge : {1, -1}) {
    SCOPED_TRACE(charge);
    ActivityRun standard;
    standard.slope = NernstSlope(25, charge);
    standard.sizes = {100, 100, 100};
    ActivityRun blank = standard;
    blank.sizes = {0, 0, 0, 0};
    blank.driftMvPerSecond = 0.01;  // the carrier drifting by 0.2 mV between start and top
    Calibration c = NewCalibration();
    c.charge = charge;
    c.analysis.thresholdMv = 5;
    CalibrationEntry s;
    s.filePath = standard.Write(dir.path() / "std.wvd").string();
    s.concentration = 1e-4;
    CalibrationEntry b;
    b.filePath = blank.Write(dir.path() / "blank.wvd").string();
    b.role = CalibrationRole::Blank;
    c.entries = {b, s};
    for (const std::string& error : TakePeakHeights(c)) EXPECT_EQ(error, "");
    const std::optional<InjectionTiming> timing = StandardsTiming(c);
    ASSERT_TRUE(timing);
    EXPECT_NEAR(timing->phase, 5.0, 0.051);
    EXPECT_NEAR(timing->startPhase, 3.0, 0.051);
    const CalibrationEntry& measured = c.entries[0];
    ASSERT_EQ(measured.heights.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      // The drift from the carrier's level (BaselineLevel of the 5 s before the start at 3 s:
      // for a rise the lowest running mean, the earliest, at 3 - 4.9 s, or at 0.2 s in the
      // first cycle; for a fall the highest, the latest, at 2.9 s) to the top at 5 s.
      const double level = charge > 0 ? (k == 0 ? 0.2 : 3.0 - 4.9) : 2.9;
      EXPECT_NEAR(measured.heights[k], 0.01 * (5.0 - level), 1e-6) << k;
      EXPECT_EQ(measured.places[k].injection, static_cast<int>(k) + 1);
    }
    EXPECT_TRUE(measured.emptyInjections.empty());
  }
  // Without a standard's peak there is nowhere to measure yet; a missing file is still told.
  Calibration alone = NewCalibration();
  CalibrationEntry b;
  b.filePath = (dir.path() / "blank.wvd").string();
  b.role = CalibrationRole::Blank;
  CalibrationEntry gone = b;
  gone.filePath = (dir.path() / "gone.wvd").string();
  alone.entries = {b, gone};
  const std::vector<std::string> errors = TakePeakHeights(alone);
  EXPECT_EQ(errors[0], "");
  EXPECT_TRUE(alone.entries[0].heights.empty());
  EXPECT_EQ(errors[1].rfind("Entry 2 (gone.wvd): ", 0), 0u) << errors[1];
}

TEST(RunStartTime, TheDateAndTimeTheRunWasStampedWith) {
  MethodRecord m = DefaultMethodRecord();
  m.description[0].set("2026.12.26");
  m.description[1].set("9:05:07");
  const std::optional<double> at = RunStartTime(m);
  ASSERT_TRUE(at);
  m.description[1].set("9:06:08");
  EXPECT_EQ(*RunStartTime(m) - *at, 61.0);
  m.description[0].set("2026.12.27");
  EXPECT_EQ(*RunStartTime(m) - *at, 86400.0 + 61.0);
  m.description[0].set("a sample from the river");
  EXPECT_FALSE(RunStartTime(m));
}

}  // namespace
}  // namespace marvane
