// marvane-tool calibrate run as a process: the fit and the samples' lines of a
// calibration file over real data files, the model given on the command line, the
// analysis the file records, and the exit codes of every failure.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calibration_runs.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

using test::RunTool;

// The tool's lines with the lack of fit's size (field 6) written as 0 where it lies below
// 1e-9 %: standards exactly on their line leave it at the rounding of the sums.
std::string SizeRounded(std::string out) {
  const std::size_t line = out.find("lack_of_fit\t");
  if (line == std::string::npos) return out;
  std::size_t at = line;
  for (int tab = 0; tab < 5; ++tab) at = out.find('\t', at) + 1;
  const std::size_t end = out.find('\t', at);
  if (std::fabs(std::strtod(out.substr(at, end - at).c_str(), nullptr)) < 1e-9) out.replace(at, end - at, "0");
  return out;
}

class CalibrateToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool is not built";
    std::filesystem::create_directories(dir.path() / "runs");
    test::WriteRun(Run("low.wvd"), {39, 41});
    test::WriteRun(Run("mid.wvd"), {99});
    test::WriteRun(Run("high.wvd"), {157, 159});
    test::WriteRun(Run("river.wvd"), {30, 69.5, 69.5});
    test::WriteRun(Run("tap.wvd"), {128.5});
    test::WriteRun(Run("mixed.wvd"), {40, 158});
  }
  std::filesystem::path Run(const std::string& name) const { return dir.path() / "runs" / name; }
  std::string Cal(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = dir.path() / name;
    test::WriteAll(file, std::vector<std::uint8_t>(text.begin(), text.end()));
    return file.string();
  }
  static std::string Standard(const std::string& file, const std::string& concentration) {
    return "{\"file\": \"runs/" + file + "\", \"role\": \"standard\", \"concentration\": " + concentration +
           ", \"peaks\": \"all\"}";
  }
  static std::string Calibration(const std::vector<std::string>& entries, const std::string& more = "") {
    std::string text = "{\"version\": 1, \"unit\": \"mol/L\", \"model\": \"line\"" + more + ", \"entries\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? ", " : "") + entries[i];
    return text + "]}";
  }
  std::vector<std::string> Standards() const {
    return {Standard("low.wvd", "1e-4"), Standard("mid.wvd", "1e-3"), Standard("high.wvd", "1e-2")};
  }

  test::TempFolder dir;
};

// x = -4, -4, -3, -2, -2 and h = 39, 41, 99, 157, 159: mean x -3, mean h 99, Sxx = 4,
// Sxh = 236, S = 59, a = 99 + 3 * 59 = 276. Residuals -1, 1, 0, -1, 1: SSR = 4,
// s^2 = 4/3 on 3 degrees of freedom; SST = 2 * 60^2 + 2 * 58^2 = 13928, r^2 = 1 - 4/13928.
// LOD = 10^(-276/59). A sample at h0 of m peaks lies at x0 = (h0 - 276)/59 with the
// half width t(0.975, 3) (s/59) sqrt(1/m + 1/5 + (h0 - 99)^2 / (59^2 * 4)) on log10 c:
//   River 69.5, 69.5: x0 = -3.5, m = 2, half 0.0543869;
//   Tap 128.5: x0 = -2.5, m = 1, half 0.0690098;
//   Mixed 40, 158: mean 99, x0 = -3, per peak 1e-4 and 1e-2 (mean 0.00505, SD 0.00700036).
TEST_F(CalibrateToolTest, FitAndSamplesOneLineEach) {
  std::vector<std::string> entries = Standards();
  entries.push_back("{\"file\": \"runs/river.wvd\", \"role\": \"sample\", \"name\": \"River\", \"peaks\": [2, 3]}");
  entries.push_back("{\"file\": \"runs/tap.wvd\", \"role\": \"sample\", \"name\": \"Tap\"}");
  entries.push_back("{\"file\": \"runs/mixed.wvd\", \"role\": \"sample\", \"name\": \"Mixed\\tone\"}");
  const test::ToolRun r =
      RunTool(MARVANE_TOOL_PATH, {"calibrate", Cal("nitrate.cal", Calibration(entries))}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(SizeRounded(r.out),
            "slope\t59\n"
            "intercept\t276\n"
            "r2\t0.999713\n"
            "lod\t2.0991e-05\n"
            "sample\tRiver\t0.000316228\t0\t0\t0.000279005\t0.000358416\n"
            "sample\tTap\t0.00316228\t-\t-\t0.00269164\t0.00371521\n"
            "sample\tMixed one\t0.001\t0.00700036\t138.621\t0.00088693\t0.00112748\n"
            // 59 of Nernst's 59.159 mV per decade at 25 degrees Celsius.
            "heights\tzero\n"
            "slope_percent\t99.7306\tpass\n"
            // The peaks of each standard lie as far from their mean as the means from the line.
            "lack_of_fit\t0\t1\t2\t1\t0\tpass\n"
            // River after high.wvd (157, 159) has no excess; Mixed (40, 158) stands at a higher
            // concentration than Tap (128.5) before it: no carry-over.
            "carryover\tRiver\t0\tEntry 3 (high.wvd)\tpass\n");
}

// The line of FitAndSamplesOneLineEach with a check and blanks, heights from the baseline,
// to three digits. Tap (128.5 mV) as a check of 10^-2.5 is recovered in full; the blanks,
// measured where the standards' peaks stand (30 and 32 mV: mean 31, SD sqrt(2), 1 degree
// of freedom, t(0.95, 1) = 6.3138), give the x where 276 + 59 x = 31 + 2 t sqrt(2 * 1.5 +
// 4/3 (1/5 + (x + 3)^2 / 4)), the line's s^2 = 4/3 over 5 points with Sxx = 4: 1.759e-4.
TEST_F(CalibrateToolTest, ChecksBlanksAndThePrecision) {
  test::WriteRun(Run("blank.wvd"), {30, 32});
  std::vector<std::string> entries = Standards();
  entries.push_back(
      "{\"file\": \"runs/tap.wvd\", \"role\": \"check\", \"name\": \"Tap\", \"concentration\": 0.0031622777}");
  entries.push_back("{\"file\": \"runs/blank.wvd\", \"role\": \"blank\"}");
  const std::string cal = Cal("day.cal", Calibration(entries, ", \"analysis\": {\"heights\": \"baseline\"}"));
  const test::ToolRun r = RunTool(MARVANE_TOOL_PATH, {"calibrate", cal, "--precision", "3"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SizeRounded(r.out),
            "slope\t59\n"
            "intercept\t276\n"
            "r2\t1\n"
            "lod\t2.1e-05\n"
            "heights\tbaseline\n"
            "slope_percent\t99.7\tpass\n"
            "lack_of_fit\t0\t1\t2\t1\t0\tpass\n"
            "lod_blank\t0.000176\n"
            "check\tTap\t0.00316\t100\tpass\n"
            // The blanks after the check: their first value 2 mV below the other, 10^(-2 / 59) of
            // its concentration, on the step up to Tap.
            "carryover\tEntry 5 (blank.wvd)\t-0.178\tTap\tpass\n");
  for (const char* bad : {"0", "18", "x", "3.5"}) {
    const test::ToolRun refused = RunTool(MARVANE_TOOL_PATH, {"calibrate", cal, "--precision", bad}, dir.path());
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_NE(refused.err.find("--precision takes a whole number from 1 to 17, not '" + std::string(bad) + "'"),
              std::string::npos)
        << refused.err;
  }
}

// Standards on h = 59.16 log10(1 + c / 1e-6): 17.809, 61.607, 118.575 and 177.500 mV
// (to the digits the curve gives). The lowest lies below the default detection (24 mV)
// and is found only with the cut-off of 5 % (12 mV) the file records. Extended: K = 1e-6,
// the asymptote's a = 59.16 * 6 = 354.96, and the LOD is K itself.
TEST_F(CalibrateToolTest, TheExtendedModelAndTheRecordedAnalysis) {
  std::vector<std::string> entries;
  int i = 0;
  for (double c : {1e-6, 1e-5, 1e-4, 1e-3}) {
    const std::string name = "bend" + std::to_string(i++) + ".wvd";
    test::WriteRun(Run(name), {59.16 * std::log10(1 + c / 1e-6)});
    char text[32];
    std::snprintf(text, sizeof text, "%g", c);
    entries.push_back(Standard(name, text));
  }
  const std::string cal = Cal("bend.cal", Calibration(entries, ", \"analysis\": {\"cutoff\": 5}"));
  const test::ToolRun r = RunTool(MARVANE_TOOL_PATH, {"calibrate", "--model", "extended", cal}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "slope\t59.16\n"
            "intercept\t354.96\n"
            "r2\t1\n"
            "lod\t1e-06\n"
            "K\t1e-06\n"
            "heights\tzero\n"
            "slope_percent\t100.001\tpass\n");
  // Without the recorded cut-off the lowest standard would be lost: three are left.
  const std::string fewer = Cal("fewer.cal", Calibration({entries[0], entries[1], entries[2]}));
  const test::ToolRun lost = RunTool(MARVANE_TOOL_PATH, {"calibrate", fewer}, dir.path());
  EXPECT_EQ(lost.exitCode, 1);
  EXPECT_EQ(lost.err, "marvane-tool: Entry 1 (bend0.wvd) has no peak heights.\n");
}

TEST_F(CalibrateToolTest, FailuresNameTheEntry) {
  const struct {
    std::vector<std::string> entries;
    std::string error;
  } cases[] = {
      {{Standard("low.wvd", "1e-4"), Standard("gone.wvd", "1e-3"), Standard("high.wvd", "1e-2")},
       "marvane-tool: Entry 2 (gone.wvd): " + Run("gone.wvd").string() +
           " could not be opened: No such file or directory.\n"},
      {{Standard("low.wvd", "0"), Standard("mid.wvd", "1e-3"), Standard("high.wvd", "1e-2")},
       "marvane-tool: The calibration file " + (dir.path() / "bad.cal").string() +
           " cannot be read: Entry 1 (low.wvd): a standard needs a concentration above 0, not 0.\n"},
      {{Standard("low.wvd", "1e-4"), Standard("mid.wvd", "1e-3"), Standard("high.wvd", "1e-3")},
       "marvane-tool: The calibration needs standards of three different concentrations at least: two leave no "
       "degree of freedom for the uncertainties.\n"},
      {{Standard("low.wvd", "1e-4"), Standard("mid.wvd", "1e-3"), Standard("high.wvd", "1e-2"),
        "{\"file\": \"runs/river.wvd\", \"role\": \"sample\", \"peaks\": [7]}"},
       "marvane-tool: Entry 4 (river.wvd): the run has 3 peaks; there is no peak 7.\n"},
  };
  for (const auto& k : cases) {
    const test::ToolRun r =
        RunTool(MARVANE_TOOL_PATH, {"calibrate", Cal("bad.cal", Calibration(k.entries))}, dir.path());
    EXPECT_EQ(r.exitCode, 1) << k.error;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, k.error);
  }
  const std::string good = Cal("good.cal", Calibration(Standards()));
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"calibrate", good}, 0},
                         {{"calibrate", good, "--model", "line"}, 0},
                         {{"calibrate", (dir.path() / "none.cal").string()}, 1},
                         {{"calibrate"}, 2},
                         {{"calibrate", good, good}, 2},
                         {{"calibrate", good, "--model"}, 2},
                         {{"calibrate", good, "--model", "cubic"}, 2},
                         {{"calibrate", good, "--width", "5"}, 2}},
                        dir.path());
}

}  // namespace
}  // namespace marvane
