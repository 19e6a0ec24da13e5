// marvane-tool report run as a process: the report text of a data file for the given
// parameters, worked out by hand, and the exit codes.

#include <gtest/gtest.h>

#include "data/data_file.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

// Two peaks on a 0.5 V axis in mV (Hi 0.06 V and Lo 0.04 V at 10 %), at t = 0 .. 8 s; the
// method's shift of 1/64 V is taken off the stored potentials. All values are dyadic, so
// the shifted potentials are exact.
//   peak 1: 0.125, 0.25, 0.125 at 1 .. 3 s, maximum 0.25 V at 2 s;
//   peak 2: -0.25, -0.375, -0.1875 at 5 .. 7 s, maximum -0.375 V at 6 s.
constexpr double kShift = 1.0 / 64;
const std::vector<double> kShifted = {0, 0.125, 0.25, 0.125, 0, -0.25, -0.375, -0.1875, 0};

constexpr const char* kHeader =
    "Peak\tTime\tHeight\tArea\r\n"
    "number\t[s]\t[mV]\t[mVs]\r\n"
    "---------\t---------\t---------\t---------\r\n";

class ReportToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool is not built";
    method.potentialMinText.set("-500");
    method.potentialMaxText.set("500 mV");
    method.potentialShift = *Real48::FromDouble(kShift);
  }

  std::string File(const std::vector<double>& shifted, const char* name = "peaks.wvd") {
    PointSeries series;
    for (double u : shifted) series.Append(DataPoint::Make(static_cast<double>(series.size()), u - kShift));
    const auto path = dir.path() / name;
    test::WriteAll(path, EncodeDataFile(series, method));
    return path.string();
  }

  test::ToolRun Tool(const std::vector<std::string>& args) {
    return test::RunTool(MARVANE_TOOL_PATH, args, dir.path());
  }

  test::TempFolder dir;
  MethodRecord method = DefaultMethodRecord();
};

TEST_F(ReportToolTest, ReportsForTheGivenParameters) {
  const std::string file = File(kShifted);
  struct Case {
    std::vector<std::string> options;
    std::string rows;
  };
  const Case cases[] = {
      // Window 4 s. Peak 1: right 0.1875 + 0.0625, left 0.1875: 0.4375 V s. Peak 2: right
      // -0.28125 - 0.09375, left -0.3125 - 0.125: -0.8125 V s.
      {{"--width", "4"}, "1\t2.0\t250.0\t437.5\r\n2\t6.0\t-375.0\t-812.5\r\n"},
      // Cut-off 60 %: Hi 0.36 V leaves peak 2 alone, which Lo 0.24 V ends at 7 s.
      {{"--width", "4", "--cutoff", "60"}, "1\t6.0\t-375.0\t-812.5\r\n"},
      // Calculated. Peak 1 is a symmetric parabola: its vertex is the maximum. Peak 2
      // through (-1, -0.25), (0, -0.375), (1, -0.1875): A = 0.15625, B = 0.03125, vertex
      // 0.1 s before 6 s, height -0.375 - 0.03125^2 / 0.625 = -0.3765625 V. Its window
      // 3.9 .. 7.9 s: right -0.28125 - 0.09375, left -0.3125 - 0.125 + 0.0625: -0.75 V s.
      {{"--height", "calculated", "--width", "4"}, "1\t2.0\t250.0\t437.5\r\n2\t5.9\t-376.6\t-750.0\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"report", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const test::ToolRun r = Tool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kHeader + c.rows);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ReportToolTest, DefaultsAreTenSecondsTenPercentAndTheMaximum) {
  const std::string file = File(kShifted);
  const test::ToolRun defaults = Tool({"report", file});
  EXPECT_EQ(defaults.exitCode, 0) << defaults.err;
  const test::ToolRun spelled = Tool({"report", "--cutoff", "10", file, "--height", "maximum", "--width", "10"});
  EXPECT_EQ(spelled.exitCode, 0) << spelled.err;
  EXPECT_EQ(defaults.out, spelled.out);
  EXPECT_EQ(defaults.out.substr(0, std::string(kHeader).size()), kHeader);
  EXPECT_NE(defaults.out, Tool({"report", file, "--width", "4"}).out);
}

// The stored axis texts are parsed as loading the file does: minutes with 2 decimals for
// "0" / "20 min", and for potential texts that do not parse ("500" has no unit) the
// default method's range of -100 .. 300 mV: the same two peaks, heights in mV with 1
// decimal and areas in mV s.
TEST_F(ReportToolTest, AxisTextsAsTheProgramParsesThem) {
  method.timeMaxText.set("20 min");
  method.potentialMaxText.set("500");
  const test::ToolRun r = Tool({"report", File(kShifted), "--width", "4"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Peak\tTime\tHeight\tArea\r\nnumber\t[min]\t[mV]\t[mVs]\r\n---------\t---------\t---------\t---------\r\n"
            "1\t0.03\t250.0\t437.5\r\n2\t0.10\t-375.0\t-812.5\r\n");
  EXPECT_NE(r.err.find("potential axis"), std::string::npos) << r.err;
}

TEST_F(ReportToolTest, EmptySeriesHasNoData) {
  const test::ToolRun r = Tool({"report", File({})});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "No data for analysis");
}

TEST_F(ReportToolTest, ExitCodes) {
  const std::string good = File(kShifted);
  auto cut = test::ReadAll(good);
  cut.resize(cut.size() - 1);
  test::WriteAll(dir.path() / "cut.wvd", cut);
  const std::string damaged = (dir.path() / "cut.wvd").string();
  const std::string missing = (dir.path() / "none.wvd").string();

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"report", missing}, 1},
      {{"report", damaged}, 1},
      {{"report"}, 2},
      {{"report", good, good}, 2},
      {{"report", good, "--width"}, 2},
      {{"report", good, "--width", "0"}, 2},
      {{"report", good, "--width", "-5"}, 2},
      {{"report", good, "--width", "abc"}, 2},
      {{"report", good, "--cutoff", "1,5"}, 2},
      {{"report", good, "--height", "highest"}, 2},
      {{"report", good, "--depth", "3"}, 2},
      {{"report", missing, "--width", "0"}, 2},  // the arguments are checked first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const test::ToolRun r = Tool(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace marvane
