// A calibration file's results as AnIML, written by marvane-tool calibrate --animl: valid
// against the AnIML schema, read back as a reader of AnIML reads it (each entry a sample
// with its data file's SHA-256, each run a step that the calibration step references, the
// fit with the slope the runs give, the quality tests, each entry's result); signed by one
// and reviewed by another with marvane-tool sign and verified, one changed digit found;
// and a signed document never written over.

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdlib>
#include <fstream>

#include "calibration_runs.h"
#include "common/sha256.h"
#include "lab_keys.h"
#include "outside_verifier.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;
using test::LabKeys;
using test::RunTool;
using test::ToolRun;

using test::Installed;

// A document read with libxml2, asked with XPath in AnIML's namespace (prefix a).
class Document {
 public:
  explicit Document(const fs::path& file) : doc_(xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET)) {}
  ~Document() {
    if (doc_) xmlFreeDoc(doc_);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  bool ok() const { return doc_ != nullptr; }
  int Count(const std::string& xpath) const {
    return Ask(xpath, [](xmlNodeSetPtr nodes) { return nodes ? nodes->nodeNr : 0; });
  }
  // The text of the first node found; "" for none.
  std::string Text(const std::string& xpath) const {
    std::string out;
    Ask(xpath, [&](xmlNodeSetPtr nodes) {
      if (nodes && nodes->nodeNr > 0) {
        xmlChar* text = xmlNodeGetContent(nodes->nodeTab[0]);
        out = reinterpret_cast<const char*>(text);
        xmlFree(text);
      }
      return 0;
    });
    return out;
  }

 private:
  template <typename F>
  int Ask(const std::string& xpath, F take) const {
    if (!doc_) return -1;
    xmlXPathContextPtr context = xmlXPathNewContext(doc_);
    xmlXPathRegisterNs(context, BAD_CAST "a", BAD_CAST "urn:org:astm:animl:schema:core:draft:0.90");
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context);
    const int answer = found ? take(found->nodesetval) : -1;
    if (found) xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return answer;
  }
  xmlDocPtr doc_;
};

// A parameter of a category of the calibration step's result named result.
std::string Parameter(const std::string& result, const std::string& category, const std::string& name) {
  return "//a:ExperimentStep[@experimentStepID='CALIBRATION']/a:Result[@name='" + result + "']/a:Category[@name='" +
         category + "']/a:Parameter[@name='" + name + "']";
}

class CalibrationAnimlTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
    ASSERT_TRUE(LabKeys::Get().ok()) << "openssl could not make the lab's keys";
    user = std::make_unique<test::LabUser>(work.path() / "config");
    // x = -4, -4, -3, -2, -2 against h = 39, 41, 99, 157, 159: S = 59 mV per decade.
    fs::create_directories(work.path() / "runs");
    test::WriteRun(work.path() / "runs" / "low.wvd", {39, 41});
    test::WriteRun(work.path() / "runs" / "mid.wvd", {99});
    test::WriteRun(work.path() / "runs" / "high.wvd", {157, 159});
    test::WriteRun(work.path() / "runs" / "check.wvd", {99.5});
    test::WriteRun(work.path() / "runs" / "river.wvd", {69.5, 69.5});
    std::ofstream(calibration())
        << "{\"version\": 1, \"unit\": \"mol/L\", \"model\": \"line\", \"entries\": ["
           "{\"file\": \"runs/low.wvd\", \"role\": \"standard\", \"concentration\": 1e-4, \"peaks\": \"all\"}, "
           "{\"file\": \"runs/mid.wvd\", \"role\": \"standard\", \"concentration\": 1e-3, \"peaks\": \"all\"}, "
           "{\"file\": \"runs/high.wvd\", \"role\": \"standard\", \"concentration\": 1e-2, \"peaks\": \"all\"}, "
           "{\"file\": \"runs/check.wvd\", \"role\": \"check\", \"name\": \"Check 1\", \"concentration\": 1e-3}, "
           "{\"file\": \"runs/river.wvd\", \"role\": \"sample\", \"name\": \"River <7>\", \"peaks\": [1, 2]}]}";
  }
  void TearDown() override { user.reset(); }
  fs::path calibration() const { return work.path() / "nitrate.cal"; }
  fs::path document() const { return work.path() / "nitrate.animl"; }

  ToolRun Calibrate(const fs::path& out) {
    return RunTool(MARVANE_TOOL_PATH, {"calibrate", calibration().string(), "--animl", out.string()}, work.path());
  }
  ToolRun Sign(const std::string& key, const std::string& passphrase, const std::string& meaning) {
    const fs::path secret = work.path() / "passphrase";
    std::ofstream(secret) << passphrase << "\n";
    const fs::path script = work.path() / "sign.sh";
    std::ofstream(script) << "'" << MARVANE_TOOL_PATH << "' sign '" << document().string() << "' --key '"
                          << LabKeys::Get()(key + ".p12").string() << "' --meaning '" << meaning
                          << "' --passphrase-fd 3 3<'" << secret.string() << "'\n";
    return RunTool("sh", {script.string()}, work.path());
  }
  ToolRun Verify(const fs::path& file) { return RunTool(MARVANE_TOOL_PATH, {"verify", file.string()}, work.path()); }
  void ExpectValid(const fs::path& file) { test::ExpectValidAnIML(file, work.path()); }

  test::TempFolder work;
  std::unique_ptr<test::LabUser> user;
};

TEST_F(CalibrationAnimlTool, TheDocumentHoldsTheEntriesRunsFitAndQualityAndIsValid) {
  const ToolRun r = Calibrate(document());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("slope\t59\n")) << r.out;  // the lines as without --animl
  ExpectValid(document());
  const Document doc(document());
  ASSERT_TRUE(doc.ok());
  // Each entry a sample, with its data file and the file's digest.
  EXPECT_EQ(doc.Count("/a:AnIML/a:SampleSet/a:Sample"), 5);
  EXPECT_EQ(doc.Text("//a:Sample[@sampleID='S05']/@name"), "River <7>");
  EXPECT_EQ(doc.Text("//a:Sample[@sampleID='S05']//a:Parameter[@name='Data file']/a:S"), "runs/river.wvd");
  EXPECT_EQ(doc.Text("//a:Sample[@sampleID='S05']//a:Parameter[@name='Peaks used']/a:S"), "1 2");
  EXPECT_EQ(doc.Text("//a:Sample[@sampleID='S02']//a:Parameter[@name='Known concentration']/a:D"), "0.001");
  std::string digest;
  ASSERT_TRUE(Sha256OfFile(work.path() / "runs" / "high.wvd", digest));
  EXPECT_EQ(doc.Text("//a:Sample[@sampleID='S03']//a:Parameter[@name='Data file SHA-256']/a:S"), digest);
  // Each run a step with its points, referenced from the calibration's step.
  EXPECT_EQ(doc.Count("//a:ExperimentStep[a:Result/a:SeriesSet]"), 5);
  EXPECT_EQ(doc.Text("//a:ExperimentStep[@experimentStepID='E03']/@name"), "high.wvd");
  EXPECT_EQ(doc.Text("//a:ExperimentStep[@experimentStepID='E03']//a:SeriesSet/@length"), "8");
  EXPECT_EQ(doc.Count("//a:ExperimentStep[@experimentStepID='CALIBRATION']//a:ExperimentDataReference"), 5);
  EXPECT_EQ(doc.Text("//a:ExperimentStep[@experimentStepID='CALIBRATION']/@sourceDataLocation"), "nitrate.cal");
  std::string calibrationDigest;
  ASSERT_TRUE(Sha256OfFile(calibration(), calibrationDigest));
  EXPECT_EQ(doc.Text(Parameter("Source", "Calibration file", "SHA-256") + "/a:S"), calibrationDigest);
  // The fit, the quality tests and each entry's result.
  const auto number = [&](const std::string& xpath) {
    const std::string text = doc.Text(xpath);
    return text.empty() ? -1e300 : std::stod(text);
  };
  // The data files hold 6-byte reals: the heights come back within their precision.
  EXPECT_NEAR(number(Parameter("Calibration", "Fit", "Slope") + "/a:D"), 59, 1e-6);
  EXPECT_NEAR(number(Parameter("Calibration", "Fit", "Intercept") + "/a:D"), 276, 1e-6);
  EXPECT_EQ(doc.Text(Parameter("Quality", "Slope check", "Result") + "/a:S"), "pass");
  EXPECT_EQ(doc.Text(Parameter("Quality", "Lack of fit", "Degrees of freedom of the pure error") + "/a:I"), "2");
  EXPECT_EQ(doc.Text(Parameter("Quality", "Check Check 1", "Sample ID") + "/a:S"), "S04");
  EXPECT_FALSE(doc.Text(Parameter("Quality", "Check Check 1", "Recovery") + "/a:D").empty());
  EXPECT_EQ(doc.Text(Parameter("Quality", "Check Check 1", "Recovery") + "/a:Unit/@label"), "%");
  const std::string heights = doc.Text(Parameter("Entries", "Entry 1 (low.wvd)", "Heights") + "/a:S");
  ASSERT_NE(heights.find(' '), std::string::npos) << heights;
  EXPECT_NEAR(std::stod(heights.substr(0, heights.find(' '))), 39, 1e-6) << heights;
  EXPECT_NEAR(std::stod(heights.substr(heights.find(' ') + 1)), 41, 1e-6) << heights;
  EXPECT_NEAR(number(Parameter("Entries", "Entry 1 (low.wvd)", "Mean height") + "/a:D"), 40, 1e-6);
  EXPECT_EQ(doc.Text(Parameter("Entries", "Entry 5 (river.wvd)", "Concentration") + "/a:Unit/@label"), "mol/L");
  EXPECT_EQ(doc.Count("/a:AnIML/a:AuditTrailEntrySet"), 1);
  EXPECT_EQ(doc.Count("/a:AnIML/a:SignatureSet"), 0);
}

TEST_F(CalibrationAnimlTool, SignedAndReviewedItVerifiesAndAChangedDigitFails) {
  ASSERT_EQ(Calibrate(document()).exitCode, 0);
  ASSERT_EQ(Sign("ann", "ann-secret", "Measured by").exitCode, 0);
  ASSERT_EQ(Sign("rob", "rob-secret", "Reviewed by").exitCode, 0);
  const ToolRun verified = Verify(document());
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  EXPECT_NE(verified.out.find("Ann Analyst\tMeasured by\t"), std::string::npos) << verified.out;
  EXPECT_NE(verified.out.find("Rob Reviewer\tReviewed by\t"), std::string::npos) << verified.out;
  ExpectValid(document());
  if (Installed("xmlsec1")) {
    for (int k : {1, 2}) {
      EXPECT_EQ(test::Xmlsec1(document(), k, "lab-ca.pem", work.path()).exitCode, 0) << k;
    }
  }

  // A signed document is a record: calibrated again, it is not written over.
  const std::string signedText = test::ReadText(document());
  const ToolRun again = Calibrate(document());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("it is a signed record, which is never written over"), std::string::npos) << again.err;
  EXPECT_EQ(test::ReadText(document()), signedText);

  // One digit of the slope.
  std::string edited = signedText;
  const std::string slope = "<Parameter name=\"Slope\" parameterType=\"Float64\"><D>5";
  const std::size_t at = edited.find(slope);
  ASSERT_NE(at, std::string::npos);
  edited[at + slope.size() - 1] = '4';
  const fs::path digit = work.path() / "digit.animl";
  std::ofstream(digit, std::ios::binary) << edited;
  const ToolRun broken = Verify(digit);
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.out.find("not valid: the document was changed after it was signed"), std::string::npos)
      << broken.out;
  if (Installed("xmlsec1")) {
    for (int k : {1, 2}) {
      EXPECT_NE(test::Xmlsec1(digit, k, "lab-ca.pem", work.path()).exitCode, 0) << k;
    }
  }
}

TEST_F(CalibrationAnimlTool, TheDocumentGoesNowhereButOut) {
  test::ExpectExitCodes(
      MARVANE_TOOL_PATH,
      {{{"calibrate", calibration().string(), "--animl"}, 2},
       {{"calibrate", calibration().string(), "--animl", calibration().string()}, 2},
       {{"calibrate", calibration().string(), "--animl", (work.path() / "no" / "x.animl").string()}, 1}},
      work.path());
  EXPECT_FALSE(fs::exists(work.path() / "no"));
}

}  // namespace
}  // namespace marvane
