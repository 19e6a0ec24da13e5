// A sequence's calibration and results from its rows and data files: runs built with peaks
// of known heights over a flat baseline, h = 59.16 * log10(1 + c / 1e-6) mV.

#include "sequence/sequence_results.h"

#include <gtest/gtest.h>

#include <cmath>

#include "config/settings.h"
#include "data/data_file.h"
#include "test_support.h"

namespace marvane {
namespace {

double Height(double c) { return 59.16 * std::log10(1.0 + c / 1e-6); }

// A run of `peaks` peaks of heightMv, one every 4 s, at 0.1 s a point.
void WriteRun(const std::filesystem::path& file, double heightMv, int peaks) {
  MethodRecord method = DefaultMethodRecord();
  method.potentialMinText.set("-0.05");
  method.potentialMaxText.set("0.3 V");
  PointSeries series;
  for (int i = 0; i < peaks * 40; ++i) {
    const double t = i * 0.1;
    const double inCycle = std::fmod(t, 4.0) - 1.5;
    const double v = heightMv / 1000.0 * std::exp(-inCycle * inCycle / 0.08);
    series.Append(DataPoint::Make(t, v));
  }
  ASSERT_TRUE(WriteDataFile(file, series, method));
}

class SequenceResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.analysis.cutOffLevel = 2;
    settings.analysis.peakWidth = 1;
  }
  void Write(std::size_t row, double heightMv, int peaks) {
    WriteRun(folder.path() / RowFileName(row, sequence[row]), heightMv, peaks);
  }
  Sequence sequence{{SequenceRole::Blank, "Carrier", std::nullopt, 2, 1},
                    {SequenceRole::Standard, "A", 1e-5, 2, 2},
                    {SequenceRole::Standard, "B", 1e-4, 2, 3},
                    {SequenceRole::Standard, "C", 1e-3, 2, 4},
                    {SequenceRole::Check, "K", 1e-4, 2, 5},
                    {SequenceRole::Sample, "S, 1", std::nullopt, 2, 6},
                    {SequenceRole::Check, "Off", 1e-4, 2, 7}};
  test::TempFolder folder;
  SequenceCalibrationSettings settings;
};

TEST_F(SequenceResultsTest, CalibratesFromTheStandardsAndFlagsWhatTheRunsShow) {
  Write(0, 0.0, 2);  // a flat blank: no peaks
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
  EXPECT_EQ(results.calibration.entries.size(), 6u);  // the blank gave no peaks
  ASSERT_EQ(results.rows.size(), 7u);

  const ResultRow& blank = results.rows[0];
  EXPECT_EQ(blank.flags, "no_peaks");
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
  EXPECT_TRUE(csv.starts_with(std::string(kResultsHeader) + "\r\nCarrier,blank,1,2,,,,,,,,no_peaks\r\n")) << csv;
  EXPECT_NE(csv.find("\r\n\"S, 1\",sample,6,2,"), std::string::npos) << csv;
  const std::string text = ResultsText(results);
  EXPECT_TRUE(text.starts_with("Results of the sequence (7 rows)\nSlope\t59.1")) << text;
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

}  // namespace
}  // namespace marvane
