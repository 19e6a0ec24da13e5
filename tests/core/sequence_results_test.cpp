// A sequence's calibration and results from its rows and data files: runs built with peaks
// of known heights over a flat baseline, h = 59.16 * log10(1 + c / 1e-6) mV.

#include "sequence/sequence_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "calibration/calibration_fit.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "test_support.h"

namespace marvane {
namespace {

double Height(double c) { return 59.16 * std::log10(1.0 + c / 1e-6); }

// A run of one peak a height (mV), one every 4 s, at 0.1 s a point, over a carrier at
// offsetMv that drifts by driftMv a second; its method has a cycle of 4 s a peak.
void WriteRun(const std::filesystem::path& file, const std::vector<double>& heights, double offsetMv = 0,
              double driftMv = 0) {
  MethodRecord method = DefaultMethodRecord();
  method.potentialMinText.set("-0.05");
  method.potentialMaxText.set("0.3 V");
  method.valveProgram.switchTimes[0].set("0,1,1,2");
  method.valveProgram.switchTimes[1].set("1,1,2");
  method.valveProgram.cycleTimeText.set("4");
  method.valveProgram.cycleCountText.set(std::to_string(heights.size()));
  PointSeries series;
  for (int i = 0; i < static_cast<int>(heights.size()) * 40; ++i) {
    const double t = i * 0.1;
    const double inCycle = std::fmod(t, 4.0) - 1.5;
    const double peak = heights[static_cast<std::size_t>(i / 40)] * std::exp(-inCycle * inCycle / 0.08);
    series.Append(DataPoint::Make(t, (offsetMv + driftMv * t + peak) / 1000.0));
  }
  ASSERT_TRUE(WriteDataFile(file, series, method));
}

class SequenceResultsTest : public ::testing::Test {
 protected:
  void Write(std::size_t row, double heightMv, int peaks) {
    WriteRun(folder.path() / RowFileName(row, sequence[row]),
             std::vector<double>(static_cast<std::size_t>(peaks), heightMv));
  }
  Sequence sequence{{SequenceRole::Blank, "Carrier", std::nullopt, 2, 1},
                    {SequenceRole::Standard, "A", 1e-5, 2, 2},
                    {SequenceRole::Standard, "B", 1e-4, 2, 3},
                    {SequenceRole::Standard, "C", 1e-3, 2, 4},
                    {SequenceRole::Check, "K", 1e-4, 2, 5},
                    {SequenceRole::Sample, "S, 1", std::nullopt, 2, 6},
                    {SequenceRole::Check, "Off", 1e-4, 2, 7}};
  test::TempFolder folder;
  Calibration settings = DefaultSequenceSettings();
};

TEST_F(SequenceResultsTest, CalibratesFromTheStandardsAndFlagsWhatTheRunsShow) {
  Write(0, 0.0, 2);  // a flat blank: no peaks, a value of 0 mV at each injection
  Write(1, Height(1e-5), 2);
  Write(2, Height(1e-4), 2);
  Write(3, Height(1e-3), 2);
  Write(4, Height(1e-4), 2);
  Write(5, Height(3e-4), 3);    // one peak more than its injections
  Write(6, Height(1.2e-4), 2);  // a check 20 % high
  const SequenceResults results = CalibrateSequence(sequence, folder.path(), settings);
  ASSERT_TRUE(results.fit.ok) << results.fit.error;
  EXPECT_EQ(results.fit.model, CalibrationModel::Extended);
  EXPECT_NEAR(results.fit.slope, 59.16, 0.05);
  // Every row is an entry in the order measured, with its role.
  ASSERT_EQ(results.calibration.entries.size(), 7u);
  EXPECT_EQ(results.calibration.entries[0].role, CalibrationRole::Blank);
  EXPECT_EQ(results.calibration.entries[4].role, CalibrationRole::Check);
  // A sequence's default settings: the maximum above the baseline, a 5 mV threshold.
  EXPECT_EQ(CalibrationSettingsOf(results.calibration), DefaultSequenceSettings());
  EXPECT_EQ(results.calibration.analysis.heights, HeightRule::Baseline);
  EXPECT_EQ(results.calibration.analysis.thresholdMv, kSequenceThresholdMv);
  EXPECT_FALSE(results.calibration.analysis.calculatedHeight);
  EXPECT_TRUE(results.fit.slopePass);
  ASSERT_EQ(results.fit.checks.size(), 2u);
  EXPECT_EQ(results.fit.checks[1].entry, 6u);
  ASSERT_EQ(results.rows.size(), 7u);

  // The blank is measured where the standards' peaks stand, one value an injection: at 0 mV
  // it has no concentration, which is no fault of a blank.
  const ResultRow& blank = results.rows[0];
  EXPECT_EQ(blank.flags, "");
  EXPECT_EQ(blank.peaks, 2);
  EXPECT_EQ(blank.meanHeight, 0.0);
  EXPECT_TRUE(std::isnan(blank.concentration));
  const ResultRow& standard = results.rows[2];
  EXPECT_EQ(standard.role, SequenceRole::Standard);
  EXPECT_NEAR(standard.concentration / 1e-4, 1.0, 1e-3);
  EXPECT_NEAR(standard.meanHeight, Height(1e-4), 0.05);
  const ResultRow& check = results.rows[4];
  EXPECT_NEAR(check.recoveryPercent, 100.0, 0.2);
  EXPECT_EQ(check.flags, "");
  const ResultRow& sample = results.rows[5];
  EXPECT_EQ(sample.peaks, 3);
  EXPECT_NEAR(sample.concentration / 3e-4, 1.0, 1e-3);
  EXPECT_EQ(sample.flags, "peaks_differ");
  EXPECT_EQ(sample.position, 6);
  EXPECT_EQ(results.rows[6].flags, "recovery_fail");
  EXPECT_NEAR(results.rows[6].recoveryPercent, 120.0, 0.5);

  const std::string csv = ResultsCsv(results);
  EXPECT_TRUE(csv.starts_with(std::string(kResultsHeader) + "\r\nCarrier,blank,1,2,0,,,,,,,\r\n")) << csv;
  EXPECT_NE(csv.find("\r\n\"S, 1\",sample,6,2,"), std::string::npos) << csv;
  const std::string text = ResultsText(results);
  EXPECT_TRUE(text.starts_with("Results of the sequence (7 rows)\nSlope\t59.1")) << text;
}

// The fields of one CSV record (RFC 4180: quoted fields with their quotes doubled).
std::vector<std::string> CsvRecord(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// results.csv read as a LIMS reads it, by the names of its header: each value stands in
// the column its name says, checked against what the runs were made with (so that two
// columns swapped, sd and rsd_percent say, are found), and the name a spreadsheet would
// run is text there.
TEST_F(SequenceResultsTest, ResultsCsvHoldsEachValueInTheColumnItsHeaderNames) {
  sequence[5].name = "=HYPERLINK(\"http://x\",\"y\")";
  sequence[5].injections = 3;
  Write(0, 0.0, 2);  // a flat blank: no peaks
  Write(1, Height(1e-5), 2);
  Write(2, Height(1e-4), 2);
  Write(3, Height(1e-3), 2);
  Write(4, Height(1e-4), 2);
  const std::vector<double> perPeak = {2e-4, 3e-4, 4.5e-4};  // the sample's peaks
  WriteRun(folder.path() / RowFileName(5, sequence[5]), {Height(perPeak[0]), Height(perPeak[1]), Height(perPeak[2])});
  Write(6, Height(1.2e-4), 2);  // a check 20 % high
  const SequenceResults results = CalibrateSequence(sequence, folder.path(), settings);
  ASSERT_TRUE(results.fit.ok) << results.fit.error;

  std::vector<std::string> lines;
  const std::string csv = ResultsCsv(results);
  for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(csv.substr(at, end - at));
  ASSERT_EQ(lines.size(), 1 + sequence.size()) << csv;
  const std::vector<std::string> header = CsvRecord(lines[0]);
  ASSERT_EQ(header.size(), 12u);
  std::vector<std::vector<std::string>> records;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    records.push_back(CsvRecord(lines[i]));
    ASSERT_EQ(records.back().size(), header.size()) << lines[i];
  }
  const auto field = [&](std::size_t row, const std::string& column) {
    const auto it = std::find(header.begin(), header.end(), column);
    EXPECT_NE(it, header.end()) << column;
    return it == header.end() ? std::string() : records[row][static_cast<std::size_t>(it - header.begin())];
  };
  const auto number = [&](std::size_t row, const std::string& column) {
    const std::string text = field(row, column);
    return text.empty() ? std::nan("") : std::stod(text);
  };

  for (std::size_t i = 0; i < sequence.size(); ++i) {
    SCOPED_TRACE(lines[i + 1]);
    EXPECT_EQ(field(i, "role"), RoleName(sequence[i].role));
    EXPECT_EQ(field(i, "position"), std::to_string(sequence[i].position));
    EXPECT_EQ(field(i, "injections"), std::to_string(sequence[i].injections));
    if (i != 5) {
      EXPECT_EQ(field(i, "name"), sequence[i].name);
    }
    const bool sample = sequence[i].role == SequenceRole::Sample;
    const bool check = sequence[i].role == SequenceRole::Check;
    for (const char* column : {"sd", "rsd_percent", "low", "high"})
      EXPECT_EQ(std::isnan(number(i, column)), !sample) << column;
    EXPECT_EQ(std::isnan(number(i, "recovery_percent")), !check);
  }
  // The blank of plain carrier is measured where the standards' peaks stand: a height near
  // zero, no concentration, and nothing to flag.
  EXPECT_NEAR(number(0, "mean_height_mv"), 0.0, 0.05);
  EXPECT_EQ(field(0, "concentration"), "");
  EXPECT_EQ(field(0, "flags"), "");
  for (std::size_t i : {1u, 2u, 3u}) {  // a standard's height, read back through the fit
    EXPECT_NEAR(number(i, "mean_height_mv"), Height(*sequence[i].concentration), 0.05);
    EXPECT_NEAR(number(i, "concentration") / *sequence[i].concentration, 1.0, 2e-3);
  }
  EXPECT_NEAR(number(4, "recovery_percent"), 100.0, 0.3);
  EXPECT_NEAR(number(6, "recovery_percent"), 120.0, 0.5);
  EXPECT_NEAR(number(6, "concentration") / 1.2e-4, 1.0, 5e-3);
  EXPECT_EQ(field(6, "flags"), "recovery_fail");

  // The sample: its name as text, its concentration at the mean height, SD and RSD of the
  // per-peak concentrations, and the interval around it.
  EXPECT_EQ(field(5, "name"), "'=HYPERLINK(\"http://x\",\"y\")");
  double meanHeight = 0, mean = 0, squares = 0;
  for (double c : perPeak) meanHeight += Height(c) / 3.0;
  for (double c : perPeak) mean += c / 3.0;
  for (double c : perPeak) squares += (c - mean) * (c - mean);
  const double sd = std::sqrt(squares / 2.0);
  EXPECT_NEAR(number(5, "mean_height_mv"), meanHeight, 0.05);
  const double found = 1e-6 * (std::pow(10.0, meanHeight / 59.16) - 1.0);
  EXPECT_NEAR(number(5, "concentration") / found, 1.0, 2e-3);
  EXPECT_NEAR(number(5, "sd") / sd, 1.0, 1e-2);
  EXPECT_NEAR(number(5, "rsd_percent") / (100.0 * sd / mean), 1.0, 1e-2);
  EXPECT_LT(number(5, "low"), number(5, "concentration"));
  EXPECT_GT(number(5, "high"), number(5, "concentration"));
  EXPECT_EQ(field(5, "flags"), "");
}

TEST_F(SequenceResultsTest, MissingRunsAreNamedAndWithoutStandardsThereIsNoFit) {
  Write(5, Height(3e-4), 2);
  const SequenceResults results = CalibrateSequence(sequence, folder.path(), settings);
  EXPECT_FALSE(results.fit.ok);
  EXPECT_EQ(results.messages.size(), 6u);  // every row but the sample has no data file
  EXPECT_EQ(results.rows[5].flags, "no_fit");
  EXPECT_EQ(results.rows[1].flags, "no_peaks;no_fit");
  EXPECT_NE(ResultsText(results).find("No calibration: "), std::string::npos);
}

// Each case writes the seven rows' runs and names the flags of the rows it is about: the
// calibration's own tests, fed with heights above each peak's baseline.
struct RuleCase {
  const char* name;
  double slopeFactor;      // of the heights' 59.16 mV per decade
  double offsetMv;         // the carrier's level in the samples' and checks' runs
  double checkFactor;      // the second check's measured concentration over its own
  double firstExcessMv;    // added to the second check's first peak (it follows the sample)
  double blankMv;          // the blank's peaks; 0 for plain carrier
  std::string checkFlags;  // the second check's
  std::string sampleFlags;
  std::string standardFlags;
};
// The case by its name in the test names, not as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class SequenceRules : public SequenceResultsTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SequenceRules, FlagTheCalibrationsTests) {
  const RuleCase& c = GetParam();
  const auto h = [&](double conc) { return c.slopeFactor * Height(conc); };
  const auto write = [&](std::size_t row, std::vector<double> heights, double offset) {
    WriteRun(folder.path() / RowFileName(row, sequence[row]), heights, offset, 0.02);
  };
  write(0, {c.blankMv, c.blankMv * 1.2}, 0);
  write(1, {h(1e-5), h(1e-5)}, 0);
  write(2, {h(1e-4), h(1e-4)}, 0);
  write(3, {h(1e-3), h(1e-3)}, 0);
  write(4, {h(1e-4), h(1e-4)}, c.offsetMv);
  write(5, {h(3e-4), h(3e-4)}, c.offsetMv);
  write(6, {h(c.checkFactor * 1e-4) + c.firstExcessMv, h(c.checkFactor * 1e-4)}, c.offsetMv);
  const SequenceResults results = CalibrateSequence(sequence, folder.path(), settings);
  ASSERT_TRUE(results.fit.ok) << results.fit.error;
  const std::string text = ResultsText(results);
  // The carrier's offset and drift cancel: the sample is found at its own concentration.
  EXPECT_NEAR(results.rows[5].concentration / 3e-4, 1.0, 2e-3) << text;
  EXPECT_NEAR(results.rows[4].recoveryPercent, 100.0, 0.5) << text;
  EXPECT_EQ(results.rows[6].flags, c.checkFlags) << text;
  EXPECT_EQ(results.rows[5].flags, c.sampleFlags) << text;
  EXPECT_EQ(results.rows[2].flags, c.standardFlags) << text;
  // The blank is measured at the standards' peak times whether it rises or not: a flat
  // carrier gives a limit of detection too, and one with peaks a higher one.
  ASSERT_TRUE(std::isfinite(results.fit.blankDetectionLimit)) << text;
  if (c.blankMv > 0) {
    EXPECT_GT(results.fit.blankDetectionLimit, ConcentrationAt(results.fit, c.blankMv)) << text;
  }
  EXPECT_NE(text.find("LOD from the blanks"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceRules,
                         ::testing::Values(
                             // A carrier 40 mV up, a check 4 % low: within the default limits of +/- 5 %.
                             RuleCase{"OffsetCarrierAndACheckWithinLimits", 1.0, 40.0, 0.96, 0, 0, "", "", ""},
                             RuleCase{"ACheckBeyondTheLimits", 1.0, 0.0, 0.94, 0, 0, "recovery_fail", "", ""},
                             // 45 mV a decade is 76 % of Nernst's at 25 degrees: every row rests on that slope.
                             RuleCase{"ASlopeUnderNernst", 45.0 / 59.16, 10.0, 1.0, 0, 0, "slope_fail", "slope_fail",
                                      "slope_fail"},
                             // The second check follows the higher sample: its first peak 1 mV up is about 4 %
                             // of the step between them.
                             RuleCase{"CarryOverIntoTheCheck", 1.0, 0.0, 1.0, 1.0, 0, "carry_over", "", ""},
                             RuleCase{"BlanksGiveTheirLimitOfDetection", 1.0, 0.0, 1.0, 0, 8.0, "", "", ""}),
                         [](const ::testing::TestParamInfo<RuleCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace marvane
