// The results document against the AnIML core schema (xmllint), for what a short fixture
// can hold: names with the markup characters, a row without a run, values that do not
// exist, a calibration that could not be fitted.

#include "sequence/animl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

#ifndef MARVANE_SCHEMA_FOLDER
// Without a folder from the build, Validate returns nullopt and the tests skip their schema check.
#define MARVANE_SCHEMA_FOLDER ""
#endif

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// xmllint's verdict on text; nullopt where the schemas or xmllint are missing.
std::optional<test::ToolRun> Validate(const std::string& text, const std::filesystem::path& folder) {
  const std::filesystem::path schema = std::filesystem::path(MARVANE_SCHEMA_FOLDER) / "animl-core.xsd";
  // The shell's "command -v" exits with a status other than 0 when xmllint is not on the path. The
  // cheap tests come first, so no shell is started when the schema is missing.
  if (std::string(MARVANE_SCHEMA_FOLDER).empty() || !std::filesystem::exists(schema) ||
      std::system("command -v xmllint >/dev/null") != 0)
    return std::nullopt;
  // The stream is a temporary that closes at the end of this statement, so the whole text is in
  // the file before xmllint opens it. Binary mode writes the bytes unchanged.
  std::ofstream(folder / "results.animl", std::ios::binary) << text;
  return test::RunTool(
      "xmllint", {"--nonet", "--noout", "--schema", schema.string(), (folder / "results.animl").string()}, folder);
}

// A sequence of three rows with its runs and results, matched by index: entry 1 of each belongs to
// the check. Tests change their own copy before encoding it.
struct Fixture {
  Sequence sequence{{SequenceRole::Standard, "Std <1> & \"a\"", 1e-5, 2, 1},
                    {SequenceRole::Check, "Check 'b'", 1e-4, 2, 2},
                    {SequenceRole::Sample, "Well", std::nullopt, 1, 3}};
  std::vector<std::optional<LoadedData>> runs;
  SequenceResults results;

  Fixture() {
    LoadedData run;
    run.method = DefaultMethodRecord();
    run.method.description[2].set("Nitrate & co");
    // Five points give the length="5" that the first test looks for, and the last one, 0.01 * 4,
    // gives its 0.04.
    for (int i = 0; i < 5; ++i) run.points.push_back(DataPoint::Make(i * 0.5, 0.01 * i));
    runs = {run, std::nullopt, run};  // the check has no run
    for (const SequenceRow& row : sequence) {
      ResultRow r;
      r.name = row.name;
      r.role = row.role;
      r.position = row.position;
      r.injections = row.injections;
      r.meanHeight = 12.5;
      r.concentration = 1e-5;
      // Every optional figure of a row starts as NaN, so the encoder meets values that do not
      // exist in each row; only height and concentration are real numbers.
      r.sd = r.rsdPercent = r.low = r.high = r.recoveryPercent = kNaN;
      results.rows.push_back(r);
    }
    results.rows[1].flags = "no_peaks";
    results.fit.ok = true;
    results.fit.slope = 59.1;
    results.fit.detectionLimit = kNaN;
  }
};

// Checks the text first and the schema last: the searches hold on machines without xmllint too,
// where GTEST_SKIP leaves the test at that point. A name with all of <, >, & and double quotes
// must come out escaped inside an attribute.
TEST(ResultsAnIML, ValidatesWithMarkupInNamesARowWithoutARunAndMissingValues) {
  test::TempFolder folder;
  Fixture f;
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results);
  EXPECT_NE(text.find("<Sample name=\"Std &lt;1&gt; &amp; &quot;a&quot;\" sampleID=\"S01\""), std::string::npos);
  EXPECT_NE(text.find("experimentStepID=\"E01\""), std::string::npos);
  EXPECT_EQ(text.find("experimentStepID=\"E02\""), std::string::npos);  // the check had no run
  EXPECT_NE(text.find("<Method name=\"Nitrate &amp; co\">"), std::string::npos);
  EXPECT_NE(text.find("<SeriesSet name=\"Run\" length=\"5\">"), std::string::npos);
  EXPECT_NE(text.find("<D>0.04</D>"), std::string::npos);
  // Searches the whole document, so a single NaN written for any row or for the fit fails the
  // test.
  EXPECT_EQ(text.find("NaN"), std::string::npos);  // a value that does not exist is left out
  EXPECT_EQ(text.find("Limit of detection"), std::string::npos);
  EXPECT_EQ(text.find("Threshold"), std::string::npos);  // the cut-off level decides
  EXPECT_NE(text.find("<Parameter name=\"Heights from\" parameterType=\"String\"><S>zero</S>"), std::string::npos);
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
}

// Replaces the fixture's calibration with NewCalibration() and a threshold of 5, which turns
// "Heights from" from zero into baseline and makes the Threshold parameter appear. The expected
// strings also fix the number format: 97.25 keeps its digits, 5 has no decimals, and 2e-6 is
// written as 2e-06.
TEST(ResultsAnIML, NamesTheLabCalibrationsRulesAndTests) {
  test::TempFolder folder;
  Fixture f;
  f.results.calibration = NewCalibration();
  f.results.calibration.analysis.thresholdMv = 5;
  f.results.fit.slopePercent = 97.25;
  f.results.fit.slopePass = true;
  // The fixture's detectionLimit stays NaN, so this limit has to be written independently of the
  // other.
  f.results.fit.blankDetectionLimit = 2e-6;
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results);
  for (const char* parameter :
       {"name=\"Heights from\" parameterType=\"String\"><S>baseline</S>",
        "name=\"Threshold\" parameterType=\"Float64\"><D>5</D><Unit label=\"mV\"/>",
        "name=\"Temperature\" parameterType=\"Float64\"><D>25</D>", "name=\"Charge\" parameterType=\"Int32\"><I>1</I>",
        "name=\"Check limit\" parameterType=\"Float64\"><D>5</D>",
        "name=\"Limit of detection from blanks\" parameterType=\"Float64\"><D>2e-06</D>",
        "name=\"Slope of Nernst\" parameterType=\"Float64\"><D>97.25</D>",
        "name=\"Slope check\" parameterType=\"String\"><S>pass</S>"})
    EXPECT_NE(text.find(parameter), std::string::npos) << parameter;
  EXPECT_EQ(text.find("Lack of fit"), std::string::npos);  // not tested
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
}

TEST(ResultsAnIML, ACalibrationThatCouldNotBeFittedStillValidatesAndSaysWhy) {
  test::TempFolder folder;
  Fixture f;
  // A fresh result drops the slope and the ok flag set by the fixture, leaving only the error text
  // to report.
  f.results.fit = CalibrationResult{};
  f.results.fit.error = "Fewer than 3 different standard concentrations.";
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results);
  EXPECT_NE(text.find("<Parameter name=\"Error\" parameterType=\"String\"><S>Fewer than 3"), std::string::npos);
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
  // The check itself fails a document that breaks the schema.
  std::string broken = text;
  // version="0.90" is 14 characters long, and its replacement has the same length, so just the
  // number changes. If the encoder stopped writing this version, find would give npos and replace
  // would throw, failing the test instead of passing unnoticed.
  broken.replace(broken.find("version=\"0.90\""), 14, "version=\"0.91\"");
  // The result can be dereferenced without a test because the skip above has already left when the
  // tools are missing. This second call overwrites results.animl in the same folder.
  EXPECT_NE(Validate(broken, folder.path())->exitCode, 0);
}

}  // namespace
}  // namespace marvane
