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
#define MARVANE_SCHEMA_FOLDER ""
#endif

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// xmllint's verdict on text; nullopt where the schemas or xmllint are missing.
std::optional<test::ToolRun> Validate(const std::string& text, const std::filesystem::path& folder) {
  const std::filesystem::path schema = std::filesystem::path(MARVANE_SCHEMA_FOLDER) / "animl-core.xsd";
  if (std::string(MARVANE_SCHEMA_FOLDER).empty() || !std::filesystem::exists(schema) ||
      std::system("command -v xmllint >/dev/null") != 0)
    return std::nullopt;
  std::ofstream(folder / "results.animl", std::ios::binary) << text;
  return test::RunTool(
      "xmllint", {"--nonet", "--noout", "--schema", schema.string(), (folder / "results.animl").string()}, folder);
}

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
      r.sd = r.rsdPercent = r.low = r.high = r.recoveryPercent = kNaN;
      results.rows.push_back(r);
    }
    results.rows[1].flags = "no_peaks";
    results.fit.ok = true;
    results.fit.slope = 59.1;
    results.fit.detectionLimit = kNaN;
  }
};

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
  EXPECT_EQ(text.find("NaN"), std::string::npos);  // a value that does not exist is left out
  EXPECT_EQ(text.find("Limit of detection"), std::string::npos);
  EXPECT_EQ(text.find("Threshold"), std::string::npos);  // the cut-off level decides
  EXPECT_NE(text.find("<Parameter name=\"Heights from\" parameterType=\"String\"><S>zero</S>"), std::string::npos);
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
}

TEST(ResultsAnIML, NamesTheLabCalibrationsRulesAndTests) {
  test::TempFolder folder;
  Fixture f;
  f.results.calibration = NewCalibration();
  f.results.calibration.analysis.thresholdMv = 5;
  f.results.fit.slopePercent = 97.25;
  f.results.fit.slopePass = true;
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
  f.results.fit = CalibrationResult{};
  f.results.fit.error = "Fewer than 3 different standard concentrations.";
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results);
  EXPECT_NE(text.find("<Parameter name=\"Error\" parameterType=\"String\"><S>Fewer than 3"), std::string::npos);
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
  // The check itself fails a document that breaks the schema.
  std::string broken = text;
  broken.replace(broken.find("version=\"0.90\""), 14, "version=\"0.91\"");
  EXPECT_NE(Validate(broken, folder.path())->exitCode, 0);
}

// What xmllint finds at an XPath 1.0 expression of the document in folder, as a string;
// nullopt where xmllint is missing.
std::optional<std::string> XPath(const std::filesystem::path& folder, const std::string& expression) {
  if (std::system("command -v xmllint >/dev/null") != 0) return std::nullopt;
  test::ToolRun r = test::RunTool(
      "xmllint", {"--nonet", "--xpath", "string(" + expression + ")", (folder / "results.animl").string()}, folder);
  EXPECT_EQ(r.exitCode, 0) << expression << ": " << r.err;
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

// The element named so, of any namespace.
std::string Element(const std::string& name) { return "*[local-name()=\"" + name + "\"]"; }

// Read as a LIMS reads it: each row's results and each run name by its sample ID the
// sample of that row in the SampleSet, which keeps the row's true name (no apostrophe a
// spreadsheet needs).
TEST(ResultsAnIML, TheResultsAndTheRunsNameTheirRowsSampleInTheSampleSet) {
  test::TempFolder folder;
  Fixture f;
  f.sequence[2].name = "=HYPERLINK(\"http://x\",\"y\")";
  f.results.rows[2].name = f.sequence[2].name;
  std::ofstream(folder.path() / "results.animl", std::ios::binary) << EncodeResultsAnIML(f.sequence, f.runs, f.results);
  const std::string samples = "//" + Element("SampleSet") + "/" + Element("Sample");
  const std::string results = "//" + Element("Result") + "[@name=\"Results\"]/" + Element("Category");
  const std::optional<std::string> count = XPath(folder.path(), "count(" + samples + ")");
  if (!count) GTEST_SKIP() << "SKIPPED: xmllint is not here";
  EXPECT_EQ(*count, std::to_string(f.sequence.size()));
  EXPECT_EQ(XPath(folder.path(), "count(" + results + ")"), std::to_string(f.sequence.size()));
  for (std::size_t i = 0; i < f.sequence.size(); ++i) {
    SCOPED_TRACE(f.sequence[i].name);
    const std::string k = std::to_string(i + 1);
    const std::string result = "(" + results + ")[" + k + "]";
    EXPECT_EQ(XPath(folder.path(), result + "/@name"), f.sequence[i].name);
    const std::optional<std::string> id =
        XPath(folder.path(), result + "/" + Element("Parameter") + "[@name=\"Sample ID\"]/" + Element("S"));
    ASSERT_TRUE(id && !id->empty());
    const std::string sample = samples + "[@sampleID=\"" + *id + "\"]";
    EXPECT_EQ(XPath(folder.path(), "count(" + sample + ")"), "1");
    EXPECT_EQ(XPath(folder.path(), sample + "/@name"), f.sequence[i].name);
    EXPECT_EQ(XPath(folder.path(), sample + "//" + Element("Parameter") + "[@name=\"Row\"]/" + Element("I")), k);
  }
  // Each run refers to the sample of the row it was measured for, and is named as its file.
  const std::string steps = "//" + Element("ExperimentStep") + "[@experimentStepID!=\"RESULTS\"]";
  EXPECT_EQ(XPath(folder.path(), "count(" + steps + ")"), "2");  // the check has no run
  for (int j = 1; j <= 2; ++j) {
    const std::string step = "(" + steps + ")[" + std::to_string(j) + "]";
    const std::optional<std::string> id = XPath(folder.path(), step + "//" + Element("SampleReference") + "/@sampleID");
    ASSERT_TRUE(id && !id->empty());
    const std::optional<std::string> row =
        XPath(folder.path(),
              samples + "[@sampleID=\"" + *id + "\"]//" + Element("Parameter") + "[@name=\"Row\"]/" + Element("I"));
    ASSERT_TRUE(row && !row->empty()) << *id;
    const std::size_t i = std::stoul(*row) - 1;
    ASSERT_LT(i, f.sequence.size());
    EXPECT_TRUE(f.runs[i].has_value()) << *id;
    EXPECT_EQ(XPath(folder.path(), step + "/@name"), RowFileName(i, f.sequence[i]));
  }
}

// The sequence's audit trail: each entry in AnIML's AuditTrailEntrySet with its Timestamp,
// Author (Name, Role), Software, Action and Reason; a value that changed in a row a Diff
// of that row's Sample, one without a row told in the Comment. The document stays valid,
// the Diff's changedItem pointing at an element that is there.
TEST(ResultsAnIML, CarriesTheSequencesAuditTrailAndStaysValid) {
  test::TempFolder folder;
  Fixture f;
  std::vector<SequenceAuditEntry> audit;
  const auto entry = [&](AuditAction action, std::optional<std::size_t> row, std::optional<std::string> newValue) {
    AuditEntry e = AuditChange(action, AuditObject::File, "/lab/river/01-Std.wvd", "data file of row 1", std::nullopt,
                               std::move(newValue), "re-run <after> a & b");
    StampAuditEntry(e, AuditAuthor{"jdoe", "Jane Doe"}, StoreTime{1798761600, 60});
    audit.push_back(SequenceAuditEntry{e, row});
  };
  entry(AuditAction::Started, std::nullopt, std::nullopt);
  entry(AuditAction::Created, 0, "SHA-256 00ff");
  entry(AuditAction::Aborted, std::nullopt, "at row 2");
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results, audit);
  std::ofstream(folder.path() / "results.animl", std::ios::binary) << text;
  const std::string entries = "//" + Element("AuditTrailEntrySet") + "/" + Element("AuditTrailEntry");
  const std::optional<std::string> count = XPath(folder.path(), "count(" + entries + ")");
  if (!count) GTEST_SKIP() << "SKIPPED: xmllint is not here";
  EXPECT_EQ(*count, "3");
  const std::string second = "(" + entries + ")[2]";
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Timestamp")), "2027-01-01T01:00:00+01:00");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Author") + "/" + Element("Name")), "Jane Doe");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Author") + "/" + Element("Role")), "operator");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Software") + "/" + Element("Name")), "Marvane");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Action")), "created");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Reason")), "re-run <after> a & b");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Diff") + "/" + Element("NewValue")), "SHA-256 00ff");
  EXPECT_EQ(XPath(folder.path(), second + "/" + Element("Diff") + "/@changedItem"), "S01");
  EXPECT_EQ(XPath(folder.path(), "//" + Element("Sample") + "[@id=\"S01\"]/@name"), f.sequence[0].name);
  // The abort has no row: no Diff, its value in the Comment; AnIML's word for it.
  const std::string third = "(" + entries + ")[3]";
  EXPECT_EQ(XPath(folder.path(), "count(" + third + "/" + Element("Diff") + ")"), "0");
  EXPECT_EQ(XPath(folder.path(), third + "/" + Element("Action")), "modified");
  EXPECT_NE(XPath(folder.path(), third + "/" + Element("Comment"))->find("new value: at row 2"), std::string::npos);
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
  // Without entries there is no set at all.
  EXPECT_EQ(EncodeResultsAnIML(f.sequence, f.runs, f.results).find("AuditTrailEntrySet"), std::string::npos);
}

}  // namespace
}  // namespace marvane
