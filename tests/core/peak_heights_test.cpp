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
  const MethodRecord method = DefaultMethodRecord();  // three cycles of 20 s
  EXPECT_EQ(RunInjections(method, 0), 1);
  EXPECT_EQ(RunInjections(method, 19.9), 1);
  EXPECT_EQ(RunInjections(method, 45), 3);
  EXPECT_EQ(RunInjections(method, 100), 3);
  EXPECT_EQ(RunInjections(method, -1), 0);
}

}  // namespace
}  // namespace marvane
