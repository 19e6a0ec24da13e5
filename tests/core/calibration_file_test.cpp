#include "calibration/calibration_file.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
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
  CalibrationEntry standard;
  standard.filePath = "/data/std 1.wvd";
  standard.concentration = 0.001;
  standard.heights = {12.5, 13};
  CalibrationEntry sample;
  sample.role = CalibrationRole::Sample;
  sample.filePath = "C:\\fia\\river.wvd";
  sample.peakNumbers = {2, 3};
  sample.sampleName = " River\tA ";
  sample.heights = {100.25, -0.5};
  c.entries = {standard, sample};
  return c;
}

constexpr const char* kSmallText =
    "# Marvane calibration\n"
    "[calibration]\n"
    "version=1\n"
    "unit=mmol/L\n"
    "model=extended\n"
    "baseline=1.5\n"
    "\n"
    "[standard]\n"
    "file=/data/std 1.wvd\n"
    "peaks=all\n"
    "concentration=0.001\n"
    "heights=12.5,13\n"
    "\n"
    "[sample]\n"
    "file=C:\\\\fia\\\\river.wvd\n"
    "peaks=2,3\n"
    "name=\\sRiver\\tA\\s\n"
    "heights=100.25,-0.5\n";

TEST(CalibrationFile, WritesTheDocumentedText) { EXPECT_EQ(EncodeCalibration(Small()), kSmallText); }

TEST(CalibrationFile, ReadsItBack) {
  Calibration c;
  std::string error;
  ASSERT_TRUE(DecodeCalibration(kSmallText, c, error)) << error;
  EXPECT_EQ(c, Small());
}

// Texts of every byte, spaces at the ends, and numbers at the edges of double all come
// back bit for bit.
TEST(CalibrationFile, RoundTripKeepsEveryValue) {
  Calibration c;
  c.concentrationUnit = "  ";
  c.baselineHeight = -0.1;
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  CalibrationEntry s;
  s.filePath = allBytes;
  s.concentration = 5e-324;
  s.heights = {DBL_MAX, -DBL_MAX, 0.1, 1.0 / 3.0, 123456789.123, 1e-300, 0.0};
  CalibrationEntry t;
  t.role = CalibrationRole::Sample;
  t.sampleName = "a\\b\nc\rd = [x] # y";
  t.filePath = " lead";
  CalibrationEntry u;
  u.role = CalibrationRole::Sample;
  u.sampleName = "trail ";
  u.peakNumbers = {kMaxPeakNumber};
  u.heights = {2e-7};
  c.entries = {s, t, u};
  ASSERT_EQ(CheckCalibrationForSave(c), "");
  Calibration back;
  std::string error;
  ASSERT_TRUE(DecodeCalibration(EncodeCalibration(c), back, error)) << error << "\n" << EncodeCalibration(c);
  EXPECT_EQ(back, c);
}

// What a person may write by hand: an editor's byte order mark, spaces, comments,
// Windows line ends, a plus sign, and the header's defaults for what is left out.
TEST(CalibrationFile, ReadsHandWrittenText) {
  Calibration c;
  std::string error;
  ASSERT_TRUE(
      DecodeCalibration("\xEF\xBB\xBF  # a comment\r\n"
                        "[calibration]\r\n"
                        "  version = 1\r\n"
                        "\r\n"
                        "[sample]\r\n"
                        "name = tap water  \r\n"
                        "heights = 1 , +2.5,3e1\r\n"
                        "[standard]\n"
                        "concentration=+1e-3\n"
                        "heights=\n"
                        "peaks = all",
                        c, error))
      << error;
  EXPECT_EQ(c.concentrationUnit, "mol/L");
  EXPECT_EQ(c.model, CalibrationModel::Nernst);
  EXPECT_EQ(c.baselineHeight, 0.0);
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[0].role, CalibrationRole::Sample);
  EXPECT_EQ(c.entries[0].sampleName, "tap water");
  EXPECT_EQ(c.entries[0].heights, (std::vector<double>{1, 2.5, 30}));
  EXPECT_EQ(c.entries[1].role, CalibrationRole::Standard);
  EXPECT_EQ(c.entries[1].concentration, 1e-3);
  EXPECT_TRUE(c.entries[1].heights.empty());
  EXPECT_TRUE(c.entries[1].peakNumbers.empty());
}

TEST(CalibrationFile, RefusesDamagedTextAndKeepsWhatItHad) {
  const std::string head = "[calibration]\nversion=1\n";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "this is not a calibration file (no [calibration] section)"},
      {"# only a comment\n", "this is not a calibration file (no [calibration] section)"},
      {"[standard]\n", "line 1: the file must begin with the [calibration] section"},
      {"version=1\n", "line 1: \"version\" stands before any section"},
      {"[calibration]\nunit=mol/L\n", "line 1: [calibration] has no version"},
      {"[calibration]\nversion=2\n", "line 2: version 2 is not known (this program reads version 1)"},
      {head + "[calibration]\nversion=1\n", "line 3: [calibration] is given twice"},
      {head + "model=linear\n", "line 3: the model must be nernst or extended"},
      {head + "baseline=zero\n", "line 3: the baseline \"zero\" is not a number"},
      {head + "colour=red\n", "line 3: unknown key \"colour\" in [calibration]"},
      {head + "[blank]\n", "line 3: unknown section [blank]"},
      {head + "[standard] extra\n", "line 3: unknown section [standard] extra"},
      {head + "[standard]\nheights=1\n", "line 3: the standard has no concentration"},
      {head + "[standard]\nconcentration=1\nconcentration=2\n",
       "line 5: \"concentration\" is given twice in one section"},
      {head + "[standard]\nconcentration=1e-400\n", "line 4: the concentration \"1e-400\" is not a number"},
      {head + "[standard]\nconcentration=nan\n", "line 4: the concentration \"nan\" is not a number"},
      {head + "[standard]\nconcentration=inf\n", "line 4: the concentration \"inf\" is not a number"},
      {head + "[standard]\nconcentration=0x10\n", "line 4: the concentration \"0x10\" is not a number"},
      {head + "[standard]\nconcentration=1,5\n", "line 4: the concentration \"1,5\" is not a number"},
      {head + "[standard]\nconcentration=++1\n", "line 4: the concentration \"++1\" is not a number"},
      {head + "[standard]\nconcentration=1\nheights=1,,2\n", "line 5: the height \"\" is not a number"},
      {head + "[standard]\nconcentration=1\nheights=1.2.3\n", "line 5: the height \"1.2.3\" is not a number"},
      {head + "[standard]\nconcentration=1\nname=x\n", "line 5: unknown key \"name\" in [standard]"},
      {head + "[sample]\nconcentration=1\n", "line 4: unknown key \"concentration\" in [sample]"},
      {head + "[sample]\npeaks=\n", "line 4: peaks must be all or a list of peak numbers"},
      {head + "[sample]\npeaks=0\n", "line 4: the peak number \"0\" is not a number from 1 to 1000000"},
      {head + "[sample]\npeaks=1,-2\n", "line 4: the peak number \"-2\" is not a number from 1 to 1000000"},
      {head + "[sample]\npeaks=1000001\n", "line 4: the peak number \"1000001\" is not a number from 1 to 1000000"},
      {head + "[sample]\npeaks=99999999999999999999\n",
       "line 4: the peak number \"99999999999999999999\" is not a number from 1 to 1000000"},
      {head + "[sample]\npeaks=1,2\nheights=5\n", "line 3: 2 peak numbers but 1 heights"},
      {head + "[sample]\nname=a\\qb\n", "line 4: a backslash stands before something other than \\ n r t s or xHH"},
      {head + "[sample]\nname=ab\\\n", "line 4: a backslash stands before something other than \\ n r t s or xHH"},
      {head + "[sample]\nname=\\x4\n", "line 4: a backslash stands before something other than \\ n r t s or xHH"},
      {head + "[sample]\nname=\\xG0\n", "line 4: a backslash stands before something other than \\ n r t s or xHH"},
      {head + "[sample]\nname=\\x-1\n", "line 4: a backslash stands before something other than \\ n r t s or xHH"},
      {head + "[sample]\njust words\n", "line 4: a line must be [section] or key=value"},
  };
  Calibration kept = Small();
  for (const auto& k : cases) {
    std::string error;
    EXPECT_FALSE(DecodeCalibration(k.text, kept, error)) << k.text;
    EXPECT_EQ(error, k.error) << k.text;
    EXPECT_EQ(kept, Small()) << k.text;
  }
}

TEST(CalibrationFile, SaveWhatLoadsAgain) {
  Calibration c = Small();
  EXPECT_EQ(CheckCalibrationForSave(c), "");
  c.entries[1].heights.push_back(std::nan(""));
  EXPECT_EQ(CheckCalibrationForSave(c), "Entry 2: a peak height is not a number.");
  c = Small();
  c.entries[1].heights.pop_back();
  EXPECT_EQ(CheckCalibrationForSave(c), "Entry 2: 2 peak numbers but 1 heights.");
  c = Small();
  c.entries[1].peakNumbers[0] = 0;
  EXPECT_EQ(CheckCalibrationForSave(c), "Entry 2: the peak number 0 is out of range.");
  c = Small();
  c.entries[0].concentration = HUGE_VAL;
  EXPECT_EQ(CheckCalibrationForSave(c), "Entry 1: the concentration is not a number.");
  c = Small();
  c.baselineHeight = std::nan("");
  EXPECT_EQ(CheckCalibrationForSave(c), "The baseline is not a number.");
}

TEST(CalibrationFile, SaveAndLoadThroughAFile) {
  test::TempFolder dir;
  const std::filesystem::path path = dir.path() / "nitrate.cal";
  ASSERT_TRUE(SaveCalibration(path, Small()));
  const CalibrationLoad load = LoadCalibration(path);
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(load.calibration, Small());
  const std::vector<std::uint8_t> bytes = test::ReadAll(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kSmallText);

  // A calibration that would not load again is refused, and the file on disk stays.
  Calibration bad = Small();
  bad.baselineHeight = std::nan("");
  const FileResult refused = SaveCalibration(path, bad);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error, "The calibration cannot be saved to " + path.string() + ": The baseline is not a number.");
  EXPECT_TRUE(LoadCalibration(path));

  const std::filesystem::path broken = dir.path() / "broken.cal";
  const std::string brokenText = "[calibration]\nversion=1\nmodel=cubic\n";
  test::WriteAll(broken, std::vector<std::uint8_t>(brokenText.begin(), brokenText.end()));
  const CalibrationLoad damaged = LoadCalibration(broken);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(damaged.error, "The calibration file " + broken.string() +
                               " cannot be read: line 3: the model must be nernst or extended");

  const CalibrationLoad missing = LoadCalibration(dir.path() / "none.cal");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find((dir.path() / "none.cal").string()), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace marvane
