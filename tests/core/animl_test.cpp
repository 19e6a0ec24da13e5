// The results document against the AnIML core schema (xmllint), for what a short fixture
// can hold: names with the markup characters, a row without a run, values that do not
// exist, a calibration that could not be fitted. A reader built on libxml2 (as a LIMS
// reads the file, nothing of the writer's) walks a document back into the sequence's rows
// and runs, each point's time and potential decoded exactly, and the streamed file is the
// document byte for byte.

#include "sequence/animl.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>

#include "common/xml_text.h"
#include "records/animl_audit.h"
#include "results_fixture.h"
#include "test_support.h"
#include "time_zone.h"
#include "tool_test_support.h"
#include "units/timestamp.h"

namespace marvane {
namespace {

#ifndef MARVANE_SCHEMA_FOLDER
// Without a folder from the build, Validate returns nullopt and the tests skip their schema check.
#define MARVANE_SCHEMA_FOLDER ""
#endif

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

// --- A reader of the document, on libxml2 alone ------------------------------------

std::string Attr(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}
std::string Content(xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}
bool Is(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 &&
         node->ns && std::strcmp(reinterpret_cast<const char*>(node->ns->href), kAnimlNamespace) == 0;
}
std::vector<xmlNode*> Children(xmlNode* node, const char* name) {
  std::vector<xmlNode*> found;
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (Is(c, name)) found.push_back(c);
  return found;
}
xmlNode* Child(xmlNode* node, const char* name) {
  const std::vector<xmlNode*> found = Children(node, name);
  return found.empty() ? nullptr : found.front();
}

// The parameters of a Category by name: their value's text and their unit's label.
struct Parameter {
  std::string type, value, unit;
};
std::map<std::string, Parameter> Parameters(xmlNode* category) {
  std::map<std::string, Parameter> out;
  for (xmlNode* p : Children(category, "Parameter")) {
    Parameter value{Attr(p, "parameterType"), "", ""};
    for (xmlNode* c = p->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (Is(c, "Unit"))
        value.unit = Attr(c, "label");
      else
        value.value = Content(c);
    }
    out[Attr(p, "name")] = value;
  }
  return out;
}

// The doubles of an EncodedValueSet: base64 (OpenSSL's decoder), 8 bytes each, little-endian.
std::vector<double> Decoded(xmlNode* set) {
  const std::string text = Content(set);
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  const int n =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  EXPECT_GE(n, 0);
  std::size_t length = static_cast<std::size_t>(std::max(n, 0));
  if (text.ends_with("=="))
    length -= 2;
  else if (text.ends_with("="))
    length -= 1;
  EXPECT_EQ(length % 8, 0u);
  std::vector<double> values;
  for (std::size_t at = 0; at + 8 <= length; at += 8) {
    std::uint64_t bits = 0;
    for (int b = 7; b >= 0; --b) bits = (bits << 8) | bytes[at + static_cast<std::size_t>(b)];
    values.push_back(std::bit_cast<double>(bits));
  }
  return values;
}

// What a reader takes from one run's step.
struct ReadRun {
  std::size_t row = 0;
  std::string name, timestamp;
  std::vector<DataPoint> points;
  std::vector<double> times, potentials;  // as decoded, before any rounding
  std::string timeUnit, potentialUnit;
  std::map<std::string, Parameter> method, valves;
  bool software = false;
};

struct ReadDocument {
  Sequence rows;
  std::vector<ReadRun> runs;
  std::vector<std::string> calibrationUses;  // the steps the calibration step references
  std::string resultsTimestamp;
  std::map<std::string, std::map<std::string, Parameter>> results;  // by row name
  std::vector<std::string> auditActions;
};

ReadDocument Read(const std::string& text) {
  ReadDocument out;
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "results.animl", nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr);
  if (!doc) return out;
  xmlNode* root = xmlDocGetRootElement(doc);
  EXPECT_TRUE(Is(root, "AnIML"));
  std::map<std::string, std::size_t> rowOf;
  for (xmlNode* sample : Children(Child(root, "SampleSet"), "Sample")) {
    const auto p = Parameters(Child(sample, "Category"));
    SequenceRow row;
    row.name = Attr(sample, "name");
    row.role = RoleOf(p.at("Role").value).value_or(SequenceRole::Sample);
    row.injections = std::stoi(p.at("Injections").value);
    row.position = std::stoi(Attr(sample, "locationInContainer"));
    EXPECT_EQ(p.at("Position").value, Attr(sample, "locationInContainer"));
    if (p.count("Known concentration")) row.concentration = std::stod(p.at("Known concentration").value);
    rowOf[Attr(sample, "sampleID")] = out.rows.size();
    out.rows.push_back(row);
  }
  for (xmlNode* step : Children(Child(root, "ExperimentStepSet"), "ExperimentStep")) {
    xmlNode* infrastructure = Child(step, "Infrastructure");
    const std::string timestamp = Content(Child(infrastructure, "Timestamp"));
    if (Attr(step, "experimentStepID") == "RESULTS") {
      out.resultsTimestamp = timestamp;
      for (xmlNode* ref : Children(Child(infrastructure, "ExperimentDataReferenceSet"), "ExperimentDataReference"))
        out.calibrationUses.push_back(Attr(ref, "experimentStepID") + " " + Attr(ref, "role") + " " +
                                      Attr(ref, "dataPurpose"));
      for (xmlNode* result : Children(step, "Result"))
        if (Attr(result, "name") == "Results")
          for (xmlNode* category : Children(result, "Category"))
            out.results[Attr(category, "name")] = Parameters(category);
      continue;
    }
    ReadRun run;
    run.name = Attr(step, "name");
    run.timestamp = timestamp;
    run.row = rowOf.at(Attr(Child(Child(infrastructure, "SampleReferenceSet"), "SampleReference"), "sampleID"));
    xmlNode* method = Child(step, "Method");
    run.software = Child(method, "Software") != nullptr;
    for (xmlNode* category : Children(method, "Category"))
      (Attr(category, "name") == "Method" ? run.method : run.valves) = Parameters(category);
    xmlNode* set = Child(Child(step, "Result"), "SeriesSet");
    for (xmlNode* series : Children(set, "Series")) {
      const bool time = Attr(series, "name") == "Time";
      EXPECT_EQ(Attr(series, "seriesType"), "Float64");
      EXPECT_EQ(Attr(series, "dependency"), time ? "independent" : "dependent");
      (time ? run.times : run.potentials) = Decoded(Child(series, "EncodedValueSet"));
      (time ? run.timeUnit : run.potentialUnit) = Attr(Child(series, "Unit"), "label");
    }
    EXPECT_EQ(std::to_string(run.times.size()), Attr(set, "length"));
    EXPECT_EQ(run.times.size(), run.potentials.size());
    for (std::size_t k = 0; k < run.times.size() && k < run.potentials.size(); ++k)
      run.points.push_back(DataPoint::Make(run.times[k], run.potentials[k]));
    out.runs.push_back(std::move(run));
  }
  for (xmlNode* entry : Children(Child(root, "AuditTrailEntrySet"), "AuditTrailEntry"))
    out.auditActions.push_back(Content(Child(entry, "Action")) + " by " +
                               Content(Child(Child(entry, "Author"), "Name")));
  xmlFreeDoc(doc);
  return out;
}

// --- Tests ---------------------------------------------------------------------------

TEST(ResultsAnIML, ValidatesWithMarkupInNamesARowWithoutARunAndMissingValues) {
  test::TempFolder folder;
  test::ResultsFixture f;
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results);
  EXPECT_NE(text.find("<Sample name=\"Std &lt;1&gt; &amp; &quot;a&quot;\" sampleID=\"S01\""), std::string::npos);
  EXPECT_NE(text.find("experimentStepID=\"E01\""), std::string::npos);
  EXPECT_EQ(text.find("experimentStepID=\"E02\""), std::string::npos);  // the check had no run
  EXPECT_NE(text.find("<Method name=\"Nitrate &amp; co\">"), std::string::npos);
  EXPECT_NE(text.find("<SeriesSet name=\"Run\" length=\"5\">"), std::string::npos);
  EXPECT_EQ(text.find("NaN"), std::string::npos);  // a value that does not exist is left out
  EXPECT_EQ(text.find("Limit of detection"), std::string::npos);
  EXPECT_EQ(text.find("Threshold"), std::string::npos);  // the cut-off level decides
  EXPECT_NE(text.find("<Parameter name=\"Heights from\" parameterType=\"String\"><S>zero</S>"), std::string::npos);
  EXPECT_NE(text.find("<AuditTrailEntrySet/>"), std::string::npos);  // none passed: an empty set
  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
}

TEST(ResultsAnIML, NamesTheLabCalibrationsRulesAndTests) {
  test::TempFolder folder;
  test::ResultsFixture f;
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
        "name=\"Slope low limit\" parameterType=\"Float64\"><D>95</D><Unit label=\"%\"/>",
        "name=\"Slope high limit\" parameterType=\"Float64\"><D>105</D><Unit label=\"%\"/>",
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
  test::ResultsFixture f;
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

// A reader walks the document back into the sequence's rows and its runs: every point's
// time and potential exactly as recorded (a full run, each value with all the digits a
// stored real has), each series with its unit, each step with its time, the method's
// parameters, the calibration step with the runs it used, and the audit trail passed in.
TEST(ResultsAnIML, AReaderWalksTheDocumentBackIntoTheRowsAndRuns) {
  const test::TimeZone zone(test::kCentralEurope);
  test::TempFolder folder;
  test::ResultsFixture f;
  f.runs[0] = test::MakeRun(16300, -0.125, "2025.03.04", "9:05:07");  // a full run, winter time
  f.runs[2] = test::MakeRun(1000, 0.3, "2025.07.01", "23:59:59");     // summer time
  AnimlContext context;
  context.createdAt = *ParseTimestamp("2025-07-02T08:00:00Z");
  AuditEntry entry = AuditChange(AuditAction::Modified, AuditObject::SequenceTable, "", "row 3", std::nullopt,
                                 std::nullopt, "Row 3 measured again");
  entry.time = StoreTime{*ParseTimestamp("2025-07-01T10:00:00Z"), 120};
  entry.authorName = "Ann Analyst";
  context.auditTrail = {SequenceAuditEntry{entry, std::nullopt}};
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results, context);

  const ReadDocument read = Read(text);
  EXPECT_EQ(read.rows, f.sequence);
  ASSERT_EQ(read.runs.size(), 2u);
  const std::size_t rows[] = {0, 2};
  const char* stamps[] = {"2025-03-04T09:05:07+01:00", "2025-07-01T23:59:59+02:00"};
  for (std::size_t k = 0; k < read.runs.size(); ++k) {
    SCOPED_TRACE(k);
    const ReadRun& run = read.runs[k];
    const LoadedData& data = *f.runs[rows[k]];
    EXPECT_EQ(run.row, rows[k]);
    EXPECT_EQ(run.name, RowFileName(rows[k], f.sequence[rows[k]]));
    EXPECT_EQ(run.timestamp, stamps[k]);
    ASSERT_EQ(run.points.size(), data.points.size());
    EXPECT_TRUE(run.points == data.points);
    for (std::size_t i = 0; i < data.points.size(); ++i) {
      if (run.times[i] != data.points[i].t() || run.potentials[i] != data.points[i].v()) {
        ADD_FAILURE() << "point " << i << " differs";
        break;
      }
    }
    EXPECT_EQ(run.timeUnit, "s");
    EXPECT_EQ(run.potentialUnit, "V");
    EXPECT_TRUE(run.software);
    EXPECT_EQ(std::stod(run.method.at("Period").value), data.method.period.ToDouble());
    EXPECT_EQ(run.method.at("Period").unit, "s");
    EXPECT_EQ(run.method.at("Damping").value, std::to_string(data.method.damping.get()));
    EXPECT_EQ(run.method.at("Damping").unit, "%");
    EXPECT_EQ(run.method.at("Operator").value, "A. Analyst");
    EXPECT_EQ(run.valves.at("Cycles").value, data.method.valveProgram.cycleCountText.str());
    EXPECT_EQ(run.valves.at("Valves open when stopped").value, "2");
    EXPECT_EQ(run.valves.at("Valves open when paused").value, "none");
  }
  EXPECT_EQ(read.calibrationUses, (std::vector<std::string>{"E01 standard consumed", "E03 sample consumed"}));
  EXPECT_EQ(read.resultsTimestamp, "2025-07-02T10:00:00+02:00");
  ASSERT_EQ(read.results.size(), 3u);
  EXPECT_EQ(read.results.at("Check 'b'").at("Flags").value, "no_peaks");
  EXPECT_EQ(read.results.at("Well").at("Mean height").unit, "mV");
  EXPECT_EQ(read.auditActions, std::vector<std::string>{"modified by Ann Analyst"});

  const std::optional<test::ToolRun> valid = Validate(text, folder.path());
  if (!valid) GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  EXPECT_EQ(valid->exitCode, 0) << valid->err;
}

// Writes the fixture's runs as data files into folder, each file last written at savedAt.
void WriteRuns(const test::ResultsFixture& f, const std::filesystem::path& folder, std::int64_t savedAt) {
  for (std::size_t i = 0; i < f.runs.size(); ++i) {
    if (!f.runs[i]) continue;
    const std::filesystem::path file = folder / RowFileName(i, f.sequence[i]);
    ASSERT_TRUE(WriteDataFile(file, f.runs[i]->ToSeries(), f.runs[i]->method, std::nullopt));
    const timespec times[2] = {{static_cast<time_t>(savedAt), 0}, {static_cast<time_t>(savedAt), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
}

// The file written as it is made, each run read from its data file, is the document made
// whole in memory, byte for byte.
TEST(ResultsAnIML, TheStreamedFileIsTheDocumentMadeInMemory) {
  test::TempFolder folder;
  test::ResultsFixture f;
  f.runs[0] = test::MakeRun(16300, 0.1, "2025.03.04", "9:05:07");
  WriteRuns(f, folder.path(), 1751328000);
  AnimlContext context;
  context.createdAt = 1751400000;
  const std::filesystem::path out = folder.path() / "results.animl";
  const FileResult written = SaveResultsAnIML(out, f.sequence, folder.path(), f.results, context);
  ASSERT_TRUE(written) << written.error;
  EXPECT_TRUE(test::ReadText(out) == EncodeResultsAnIML(f.sequence, f.runs, f.results, context))
      << "the streamed file differs from the document";
}

// A run whose method carries no start that can be read is timed by its data file.
TEST(ResultsAnIML, ARunWithoutAStampIsTimedByItsFile) {
  const test::TimeZone zone("UTC0");
  test::TempFolder folder;
  test::ResultsFixture f;
  f.runs[2] = test::MakeRun(300, 0.2, "", "");
  WriteRuns(f, folder.path(), 1751328000);  // 2025-07-01T00:00:00Z
  const std::filesystem::path out = folder.path() / "results.animl";
  ASSERT_TRUE(SaveResultsAnIML(out, f.sequence, folder.path(), f.results, {}));
  const ReadDocument read = Read(test::ReadText(out));
  ASSERT_EQ(read.runs.size(), 2u);
  EXPECT_EQ(read.runs[0].timestamp, "2025-03-04T09:05:07+00:00");
  EXPECT_EQ(read.runs[1].timestamp, "2025-07-01T00:00:00+00:00");
}

int FailTheRename(WriteStep step) { return step == WriteStep::Rename ? EIO : 0; }

// A results file that cannot be written is reported with its name and leaves the old one
// whole; nothing is left beside it.
TEST(ResultsAnIML, AFileThatCannotBeWrittenLeavesTheOldOne) {
  test::TempFolder folder;
  test::ResultsFixture f;
  WriteRuns(f, folder.path(), 1751328000);
  const std::filesystem::path out = folder.path() / "results.animl";
  std::ofstream(out) << "old";
  const std::vector<std::string> before = test::Names(folder.path());
  SetWriteStepHook(FailTheRename);
  const FileResult written = SaveResultsAnIML(out, f.sequence, folder.path(), f.results, {});
  SetWriteStepHook(nullptr);
  EXPECT_FALSE(written);
  EXPECT_NE(written.error.find(out.string()), std::string::npos) << written.error;
  EXPECT_EQ(test::ReadText(out), "old");
  EXPECT_EQ(test::Names(folder.path()), before);
}

// The base64 of XML Schema's base64Binary: RFC 4648's test vectors.
TEST(ResultsAnIML, Base64IsRfc4648s) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    const std::string_view text(plain);
    EXPECT_EQ(Base64Text(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), encoded);
  }
  const std::uint8_t high[] = {0xff, 0xfe, 0xfd, 0x00};
  EXPECT_EQ(Base64Text(high), "//79AA==");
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
  test::ResultsFixture f;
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
  test::ResultsFixture f;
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
  const std::string text = EncodeResultsAnIML(f.sequence, f.runs, f.results, AnimlContext{0, audit});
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
  // Without entries the set is there, empty, for the signings to come.
  EXPECT_NE(EncodeResultsAnIML(f.sequence, f.runs, f.results).find("<AuditTrailEntrySet/>"), std::string::npos);
}

}  // namespace
}  // namespace marvane
