// The calibration file: the JSON it writes, data files named relative to it, what it
// reads (the documented example, further fields), every refusal naming the entry with the
// calibration left as it was, and saving and loading through a real file.

#include "calibration/calibration_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "test_support.h"

namespace marvane {
namespace {

Calibration Small() {
  Calibration c;
  c.concentrationUnit = "mmol/L";
  c.model = CalibrationModel::Extended;
  c.baselineHeight = 1.5;
  c.analysis = {2.5, 7, true};
  CalibrationEntry standard;
  standard.filePath = "/data/nitrate/std 1.wvd";
  standard.concentration = 0.001;
  CalibrationEntry sample;
  sample.role = CalibrationRole::Sample;
  sample.filePath = "/data/river/r\xC3\xA9.wvd";
  sample.peakNumbers = {2, 3};
  sample.sampleName = " River\t\"A\" ";
  c.entries = {standard, sample};
  return c;
}

constexpr const char* kSmallText =
    "{\n"
    "  \"version\": 1,\n"
    "  \"unit\": \"mmol/L\",\n"
    "  \"model\": \"extended\",\n"
    "  \"baseline\": 1.5,\n"
    "  \"analysis\": {\"width\": 2.5, \"cutoff\": 7, \"height\": \"calculated\"},\n"
    "  \"entries\": [\n"
    "    {\"file\": \"std 1.wvd\", \"role\": \"standard\", \"concentration\": 0.001, \"peaks\": \"all\"},\n"
    "    {\"file\": \"../river/r\xC3\xA9.wvd\", \"role\": \"sample\", \"name\": \" River\\t\\\"A\\\" \", \"peaks\": "
    "[2, 3]}\n"
    "  ]\n"
    "}\n";

TEST(CalibrationFile, WritesJsonWithPathsRelativeToItsFolder) {
  EXPECT_EQ(EncodeCalibration(Small(), "/data/nitrate"), kSmallText);
  // Without a folder the paths stand as they are.
  EXPECT_NE(EncodeCalibration(Small()).find("\"file\": \"/data/nitrate/std 1.wvd\""), std::string::npos);
}

TEST(CalibrationFile, ReadsItBackWithThePathsResolved) {
  Calibration c;
  std::string error;
  ASSERT_TRUE(DecodeCalibration(kSmallText, "/data/nitrate", c, error)) << error;
  EXPECT_EQ(c, Small());
  // Moved with its runs, the calibration finds them where it now lies.
  ASSERT_TRUE(DecodeCalibration(kSmallText, "/mnt/stick/nitrate", c, error)) << error;
  EXPECT_EQ(c.entries[0].filePath, "/mnt/stick/nitrate/std 1.wvd");
  EXPECT_EQ(c.entries[1].filePath, "/mnt/stick/river/r\xC3\xA9.wvd");
}

TEST(CalibrationFile, StoredPaths) {
  const struct {
    const char* path;
    const char* folder;
    const char* stored;
  } cases[] = {
      {"/data/cal/a.wvd", "/data/cal", "a.wvd"},         {"/data/cal/runs/a.wvd", "/data/cal", "runs/a.wvd"},
      {"/data/a.wvd", "/data/cal", "../a.wvd"},          {"/a.wvd", "/data/cal", "../../a.wvd"},
      {"relative/a.wvd", "/data/cal", "relative/a.wvd"},  // not comparable: as it stands
      {"/data/cal/a.wvd", "", "/data/cal/a.wvd"},
  };
  for (const auto& k : cases) EXPECT_EQ(StoredDataPath(k.path, k.folder), k.stored) << k.path;
}

// Slashes at the start of a path are one root, as the system reads them: the path is held
// with one, and saves and reads back the same (five slashes once came back as one and broke
// the round trip).
TEST(CalibrationFile, ReadsSlashesAtAPathsStartAsOneRoot) {
  const struct {
    const char* file;
    const char* held;
  } cases[] = {
      {"/////", "/"},
      {"//", "/"},
      {"//elsewhere//a.wvd", "/elsewhere/a.wvd"},
      {"///base/cal/a.wvd", "/base/cal/a.wvd"},
      {"runs//a.wvd", "/base/cal/runs/a.wvd"},
  };
  for (const auto& k : cases) {
    const std::string text =
        std::string("{\"version\": 1, \"entries\": [{\"file\": \"") + k.file + "\", \"role\": \"sample\"}]}";
    Calibration c;
    std::string error;
    ASSERT_TRUE(DecodeCalibration(text, "/base/cal", c, error)) << k.file << ": " << error;
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].filePath, k.held) << k.file;
    Calibration back;
    ASSERT_TRUE(DecodeCalibration(EncodeCalibration(c, "/base/cal"), "/base/cal", back, error)) << error;
    EXPECT_EQ(back, c) << k.file;
  }
}

// The example of the format, with nothing but the required fields.
TEST(CalibrationFile, ReadsTheShortForm) {
  const std::string text =
      "{\"version\": 1, \"unit\": \"mol/L\", \"model\": \"line\", \"entries\": [{\"file\": \"std1.wvd\", \"role\": "
      "\"standard\", \"concentration\": 1e-5, \"peaks\": \"all\"}, {\"file\": \"s1.wvd\", \"role\": \"sample\", "
      "\"name\": \"S1\", \"peaks\": [1, 2, 3]}]}";
  Calibration c;
  std::string error;
  ASSERT_TRUE(DecodeCalibration(text, "/runs", c, error)) << error;
  EXPECT_EQ(c.concentrationUnit, "mol/L");
  EXPECT_EQ(c.model, CalibrationModel::Nernst);
  EXPECT_EQ(c.baselineHeight, 0.0);
  EXPECT_EQ(c.analysis, PeakHeightAnalysis{});  // 10 s, 10 %, maximum: the settings' defaults
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[0].filePath, "/runs/std1.wvd");
  EXPECT_EQ(c.entries[0].role, CalibrationRole::Standard);
  EXPECT_EQ(c.entries[0].concentration, 1e-5);
  EXPECT_TRUE(c.entries[0].peakNumbers.empty());
  EXPECT_EQ(c.entries[1].filePath, "/runs/s1.wvd");
  EXPECT_EQ(c.entries[1].role, CalibrationRole::Sample);
  EXPECT_EQ(c.entries[1].sampleName, "S1");
  EXPECT_EQ(c.entries[1].peakNumbers, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(c.entries[1].heights.empty());
}

TEST(CalibrationFile, RoundTripKeepsEveryValue) {
  Calibration c;
  c.concentrationUnit = "  \xC2\xB5g/L \"\\";
  c.baselineHeight = -0.1;
  c.analysis = {0.5, 150, false};
  CalibrationEntry s;
  s.filePath = "/base/cal/x/../runs/a,b [1].wvd";  // held as given, read back in its normal form
  s.concentration = 5e-324;
  CalibrationEntry t;
  t.role = CalibrationRole::Sample;
  t.sampleName = "a\\b\nc\rd\x01\x7F";
  t.filePath = "/elsewhere/t.wvd";
  t.peakNumbers = {kMaxPeakNumber, 1};
  CalibrationEntry u;
  u.filePath = "/base/cal/u.wvd";
  u.concentration = DBL_MAX;
  c.entries = {s, t, u};
  Calibration back;
  std::string error;
  ASSERT_TRUE(DecodeCalibration(EncodeCalibration(c, "/base/cal"), "/base/cal", back, error)) << error;
  c.entries[0].filePath = "/base/cal/runs/a,b [1].wvd";
  EXPECT_EQ(back, c);
}

// A text the loader refuses, and the message it gives.
struct Refusal {
  std::string text;
  std::string error;
};

// Each text refused with its message, the calibration read into left as it was.
void ExpectRefusedKeepingSmall(std::span<const Refusal> cases) {
  for (const Refusal& k : cases) {
    Calibration kept = Small();
    std::string error;
    EXPECT_FALSE(DecodeCalibration(k.text, "/data", kept, error)) << k.text;
    EXPECT_EQ(error, k.error) << k.text;
    EXPECT_EQ(kept, Small()) << k.text;
  }
}

TEST(CalibrationFile, RefusesDamagedTextAndKeepsWhatItHad) {
  const std::string head = "{\"version\": 1, \"entries\": [";
  const Refusal cases[] = {
      {"[]", "this is not a calibration file (the text is not a JSON object)"},
      {"{\"entries\": []}", "this is not a calibration file (it has no \"version\")"},
      {"{\"version\": 2, \"entries\": []}", "the version 2 is not known (this program reads version 1)"},
      {"{\"version\": \"1\", \"entries\": []}", "the version \"1\" is not known (this program reads version 1)"},
      {"{\"version\": 1}", "the calibration has no \"entries\""},
      {"{\"version\": 1, \"entries\": {}}", "\"entries\" must be a list"},
      {"{\"version\": 1, \"unit\": 5, \"entries\": []}", "\"unit\" must be a text"},
      {"{\"version\": 1, \"model\": \"nernst\", \"entries\": []}", "\"model\" must be \"line\" or \"extended\""},
      {"{\"version\": 1, \"baseline\": null, \"entries\": []}", "\"baseline\" must be a number (mV)"},
      {"{\"version\": 1, \"analysis\": [], \"entries\": []}", "\"analysis\" must be an object"},
      {"{\"version\": 1, \"analysis\": {\"width\": 0}, \"entries\": []}",
       "the analysis \"width\" must be a number of seconds above 0"},
      {"{\"version\": 1, \"analysis\": {\"cutoff\": 1e40}, \"entries\": []}",
       "the analysis \"cutoff\" must be a percentage above 0"},
      {"{\"version\": 1, \"analysis\": {\"height\": \"max\"}, \"entries\": []}",
       "the analysis \"height\" must be \"maximum\" or \"calculated\""},
      {head + "5]}", "Entry 1 is not an object"},
      {head + "{\"role\": \"sample\"}]}", "Entry 1 has no \"file\" (the data file's name)"},
      {head + "{\"file\": \"\", \"role\": \"sample\"}]}", "Entry 1 has no \"file\" (the data file's name)"},
      {head + "{\"file\": \"a.wvd\", \"role\": \"control\"}]}",
       "Entry 1 (a.wvd): \"role\" must be \"standard\", \"sample\", \"check\" or \"blank\""},
      {head + "{\"file\": \"a.wvd\", \"role\": \"sample\"}, {\"file\": \"runs/b.wvd\", \"role\": \"standard\"}]}",
       "Entry 2 (b.wvd): the standard has no concentration"},
      {head + "{\"file\": \"b.wvd\", \"role\": \"standard\", \"concentration\": 0}]}",
       "Entry 1 (b.wvd): a standard needs a concentration above 0, not 0"},
      {head + "{\"file\": \"b.wvd\", \"role\": \"standard\", \"concentration\": -1e-3}]}",
       "Entry 1 (b.wvd): a standard needs a concentration above 0, not -0.001"},
      {head + "{\"file\": \"b.wvd\", \"role\": \"standard\", \"concentration\": \"1e-3\"}]}",
       "Entry 1 (b.wvd): a standard needs a concentration above 0, not \"1e-3\""},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"name\": 7}]}",
       "Entry 1 (s.wvd): the sample's \"name\" must be a text"},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"peaks\": []}]}",
       "Entry 1 (s.wvd): \"peaks\" must be \"all\" or a list of peak numbers from 1 to 1000000"},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"peaks\": [0]}]}",
       "Entry 1 (s.wvd): \"peaks\" must be \"all\" or a list of peak numbers from 1 to 1000000"},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"peaks\": [1.5]}]}",
       "Entry 1 (s.wvd): \"peaks\" must be \"all\" or a list of peak numbers from 1 to 1000000"},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"peaks\": [1000001]}]}",
       "Entry 1 (s.wvd): \"peaks\" must be \"all\" or a list of peak numbers from 1 to 1000000"},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"peaks\": \"1,2\"}]}",
       "Entry 1 (s.wvd): \"peaks\" must be \"all\" or a list of peak numbers from 1 to 1000000"},
      {head + "{\"file\": \"s.wvd\", \"role\": \"sample\", \"peaks\": [3, 1, 3]}]}",
       "Entry 1 (s.wvd): the peak 3 is given twice"},
      // A key the file does not know, or one in the wrong object, is told with its place and
      // where it belongs: read as if absent, a misplaced key would change the results unseen.
      {"{\"version\": 1,\n  \"heights\": \"baseline\", \"entries\": []}",
       "line 2, column 3: \"heights\" is not a key at the top level of a calibration file; it belongs in "
       "\"analysis\""},
      {"{\"version\": 1, \"analysis\": {\"threshold\": 20}, \"entries\": []}",
       "line 1, column 29: \"threshold\" is not a key in \"analysis\""},
      {"{\"version\": 1, \"analysis\": {\"charge\": -1}, \"entries\": []}",
       "line 1, column 29: \"charge\" is not a key in \"analysis\"; it belongs at the top level"},
      {"{\"version\": 1, \"limits\": {\"slope\": [95, 105], \"recover\": 5}, \"entries\": []}",
       "line 1, column 47: \"recover\" is not a key in \"limits\""},
      {head + "{\"file\": \"a.wvd\", \"role\": \"sample\"},\n {\"file\": \"b.wvd\", \"concentraton\": 1e-3}]}",
       "line 2, column 20: \"concentraton\" is not a key in an entry"},
      {head + "{\"file\": \"a.wvd\", \"role\": \"sample\", \"recovery\": 5}]}",
       "line 1, column 64: \"recovery\" is not a key in an entry; it belongs in \"limits\""},
      {"{\"version\": 1, \"entries\": [], \"operator\": {\"name\": \"x\"}}",
       "line 1, column 31: \"operator\" is not a key at the top level of a calibration file"},
      // The JSON reader's own refusals pass through with their place.
      {"{\"version\": 1,\n \"entries\": [],}", "line 2, column 16: a name in double quotes is expected"},
      {"{\"version\": 1, \"version\": 1, \"entries\": []}",
       "line 1, column 16: the name \"version\" is given twice in one object"},
  };
  ExpectRefusedKeepingSmall(cases);
}

TEST(CalibrationFile, SaveRefusesWhatWouldNotLoadAgain) {
  EXPECT_EQ(CheckCalibrationForSave(Small()), "");
  const struct {
    const char* what;
    void (*spoil)(Calibration&);
    std::string problem;
  } cases[] = {
      {"zero", [](Calibration& c) { c.entries[0].concentration = 0; },
       "Entry 1 (std 1.wvd): a standard needs a concentration above 0."},
      {"infinite", [](Calibration& c) { c.entries[0].concentration = HUGE_VAL; },
       "Entry 1 (std 1.wvd): a standard needs a concentration above 0."},
      {"peak 0", [](Calibration& c) { c.entries[1].peakNumbers[0] = 0; },
       "Entry 2 (r\xC3\xA9.wvd): the peak number 0 is out of range."},
      {"twice",
       [](Calibration& c) {
         c.entries[1].peakNumbers = {4, 4};
       },
       "Entry 2 (r\xC3\xA9.wvd): the peak 4 is given twice."},
      {"no file", [](Calibration& c) { c.entries[1].filePath.clear(); }, "Entry 2 has no data file."},
      {"Latin-1 name", [](Calibration& c) { c.entries[1].sampleName = "R\xE9"; },
       "Entry 2 (r\xC3\xA9.wvd): the sample's name is not UTF-8 text."},
      {"Latin-1 path", [](Calibration& c) { c.entries[0].filePath = "/data/\xE9.wvd"; },
       "Entry 1 (\xE9.wvd): the data file's name is not UTF-8 text."},
      {"unit", [](Calibration& c) { c.concentrationUnit = "\xB5g/L"; }, "The concentration unit is not UTF-8 text."},
      {"baseline", [](Calibration& c) { c.baselineHeight = std::nan(""); }, "The baseline is not a number."},
      {"width", [](Calibration& c) { c.analysis.peakWidth = 0; },
       "The width or the cut-off level of the peak analysis is not a number above 0."},
  };
  for (const auto& k : cases) {
    Calibration c = Small();
    k.spoil(c);
    EXPECT_EQ(CheckCalibrationForSave(c), k.problem) << k.what;
  }
  // A sample's name matters only for samples; a standard's concentration only for standards.
  Calibration c = Small();
  c.entries[1].concentration = -1;
  c.entries[0].sampleName = "\xE9";
  EXPECT_EQ(CheckCalibrationForSave(c), "");
}

TEST(CalibrationFile, SaveAndLoadThroughAFile) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "nitrate");
  const std::filesystem::path path = dir.path() / "nitrate" / "nitrate.cal";
  Calibration c = Small();
  c.entries[0].filePath = (dir.path() / "nitrate" / "std 1.wvd").string();
  c.entries[1].filePath = (dir.path() / "river" / "r\xC3\xA9.wvd").string();
  ASSERT_TRUE(SaveCalibration(path, c));
  const std::vector<std::uint8_t> bytes = test::ReadAll(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kSmallText);
  const CalibrationLoad load = LoadCalibration(path);
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(load.calibration, c);

  // A calibration that would not load again is refused, and the file on disk stays.
  Calibration bad = c;
  bad.entries[0].concentration = 0;
  const FileResult refused = SaveCalibration(path, bad);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error, "The calibration cannot be saved to " + path.string() +
                               ": Entry 1 (std 1.wvd): a standard needs a concentration above 0.");
  EXPECT_EQ(test::ReadAll(path), bytes);

  const std::filesystem::path broken = dir.path() / "broken.cal";
  const std::string brokenText = "{\"version\": 1, \"model\": \"cubic\", \"entries\": []}";
  test::WriteAll(broken, std::vector<std::uint8_t>(brokenText.begin(), brokenText.end()));
  const CalibrationLoad damaged = LoadCalibration(broken);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(damaged.error,
            "The calibration file " + broken.string() + " cannot be read: \"model\" must be \"line\" or \"extended\".");

  const CalibrationLoad missing = LoadCalibration(dir.path() / "none.cal");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find((dir.path() / "none.cal").string()), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace marvane

namespace marvane {
namespace {

// A calibration of a day with checks: every key beyond the first version's.
Calibration Lab() {
  Calibration c = Small();
  c.analysis.heights = HeightRule::Baseline;
  c.analysis.thresholdMv = 5;
  c.temperature = 21.5;
  c.charge = -2;
  c.drift = DriftCorrection::Checks;
  c.checkLimitPercent = 3;
  c.slopeLowPercent = 90;
  c.slopeHighPercent = 102.5;
  c.carryOverLimitPercent = 2;
  CalibrationEntry check;
  check.filePath = "/data/nitrate/check.wvd";
  check.role = CalibrationRole::Check;
  check.sampleName = "C1";
  check.concentration = 3e-4;
  CalibrationEntry blank;
  blank.filePath = "/data/nitrate/blank.wvd";
  blank.role = CalibrationRole::Blank;
  c.entries.push_back(check);
  c.entries.push_back(blank);
  return c;
}

TEST(CalibrationFile, TheLabsKeysRoundTripAndOnlyThen) {
  const std::string text = EncodeCalibration(Lab(), "/data");
  EXPECT_NE(text.find("\"analysis\": {\"width\": 2.5, \"cutoff\": 7, \"height\": \"calculated\", \"heights\": "
                      "\"baseline\", \"threshold_mv\": 5},\n"
                      "  \"temperature\": 21.5,\n"
                      "  \"charge\": -2,\n"
                      "  \"drift\": \"checks\",\n"
                      "  \"limits\": {\"recovery\": 3, \"slope\": [90, 102.5], \"carryover\": 2},\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\"file\": \"nitrate/check.wvd\", \"role\": \"check\", \"concentration\": 3e-04, \"name\": "
                      "\"C1\", \"peaks\": \"all\"},\n"
                      "    {\"file\": \"nitrate/blank.wvd\", \"role\": \"blank\", \"peaks\": \"all\"}\n"),
            std::string::npos)
      << text;
  Calibration back;
  std::string error;
  ASSERT_TRUE(DecodeCalibration(text, "/data", back, error)) << error;
  EXPECT_EQ(back, Lab());
  // A file without the keys keeps the first version's meaning: heights from zero.
  ASSERT_TRUE(DecodeCalibration("{\"version\": 1, \"entries\": []}", "/data", back, error)) << error;
  EXPECT_EQ(back.analysis.heights, HeightRule::Zero);
  EXPECT_EQ(back.analysis.thresholdMv, 0);
  EXPECT_EQ(back.temperature, 25);
  EXPECT_EQ(back.charge, 1);
  EXPECT_EQ(back.drift, DriftCorrection::None);
  EXPECT_EQ(back.carryOverLimitPercent, 1);
  // A new calibration takes the baseline.
  EXPECT_EQ(NewCalibration().analysis.heights, HeightRule::Baseline);
  EXPECT_EQ(CheckCalibrationForSave(Lab()), "");
}

TEST(CalibrationFile, RefusesTheLabsKeysOutOfRange) {
  const std::string head = "{\"version\": 1, ";
  const Refusal cases[] = {
      {head + "\"analysis\": {\"heights\": \"top\"}, \"entries\": []}",
       "the analysis \"heights\" must be \"zero\", \"baseline\" or \"activity\""},
      {head + "\"analysis\": {\"threshold_mv\": 0}, \"entries\": []}",
       "the analysis \"threshold_mv\" must be a number of mV above 0 and below 10000"},
      {head + "\"temperature\": 200, \"entries\": []}",
       "\"temperature\" must be a number of degrees Celsius from -50 to 150"},
      {head + "\"charge\": 0, \"entries\": []}", "\"charge\" must be a whole number from -4 to 4 other than 0"},
      {head + "\"charge\": 1.5, \"entries\": []}", "\"charge\" must be a whole number from -4 to 4 other than 0"},
      {head + "\"drift\": \"blanks\", \"entries\": []}", "\"drift\" must be \"none\" or \"checks\""},
      {head + "\"limits\": {\"recovery\": 0}, \"entries\": []}",
       "the limit \"recovery\" must be a percentage above 0 and below 100"},
      {head + "\"limits\": {\"carryover\": 100}, \"entries\": []}",
       "the limit \"carryover\" must be a percentage above 0 and below 100"},
      {head + "\"limits\": {\"slope\": [105, 95]}, \"entries\": []}",
       "the limit \"slope\" must be two percentages [low, high] with 0 < low < high"},
      {head + "\"entries\": [{\"file\": \"c.wvd\", \"role\": \"check\", \"name\": \"C1\"}]}",
       "Entry 1 (c.wvd): the check has no concentration"},
  };
  ExpectRefusedKeepingSmall(cases);
  Calibration spoilt = Lab();
  spoilt.charge = 0;
  EXPECT_EQ(CheckCalibrationForSave(spoilt), "The charge number is not a whole number from -4 to 4 other than 0.");
  spoilt = Lab();
  spoilt.entries[2].concentration = 0;
  EXPECT_EQ(CheckCalibrationForSave(spoilt), "Entry 3 (check.wvd): a check needs a concentration above 0.");
}

}  // namespace
}  // namespace marvane
