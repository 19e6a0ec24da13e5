// marvane-tool run as a process: exit codes, and the export it writes equals the
// text export of the core byte for byte.

#include <gtest/gtest.h>

#include "data/data_file.h"
#include "data/text_export.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

using test::ReadText;
using test::ToolRun;
using test::WriteAll;

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool is not built";
  }

  ToolRun Tool(const std::vector<std::string>& args) { return test::RunTool(dir.path(), args); }

  // A data file with a method whose axes are not the default ones.
  std::filesystem::path SampleFile() {
    method = DefaultMethodRecord();
    method.timeMaxText.set("120 min");
    method.potentialMinText.set("-500");
    method.potentialMaxText.set("500 mV");
    method.potentialShift = *Real48::FromDouble(0.01);
    method.description[2].set("River \xE9");
    series = PointSeries{};
    for (int i = 0; i < 50; ++i) series.Append(DataPoint::Make(i * 1.5, 0.1234 - 0.002 * i));
    const auto path = dir.path() / "sample.wvd";
    WriteAll(path, EncodeDataFile(series, method));
    return path;
  }

  std::string ExpectedExport() const {
    AxisRange time;
    AxisRange potential;
    EXPECT_TRUE(ParseTimeRange("0", "120 min", time));
    EXPECT_TRUE(ParsePotentialRange("-500", "500 mV", potential));
    return ExportText(series, method, time, potential);
  }

  test::TempFolder dir;
  MethodRecord method;
  PointSeries series;
};

TEST_F(ToolTest, ExportToStandardOutput) {
  const ToolRun r = Tool({"export", SampleFile().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, ExpectedExport());
  EXPECT_EQ(r.err, "");
}

TEST_F(ToolTest, ExportToFile) {
  const auto text = dir.path() / "sample.txt";
  const ToolRun r = Tool({"export", SampleFile().string(), text.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadText(text), ExpectedExport());
}

// An axis whose stored texts do not parse is exported with the range of the default
// texts; the other axis still uses the stored ones.
TEST_F(ToolTest, ExportKeepsTheDefaultRangeForTextsThatDoNotParse) {
  MethodRecord m = DefaultMethodRecord();
  m.timeMaxText.set("100");
  m.potentialMaxText.set("500 mV");
  m.potentialMinText.set("-500");
  PointSeries s;
  s.Append(DataPoint::Make(90, 0.1234));
  WriteAll(dir.path() / "odd.wvd", EncodeDataFile(s, m));
  AxisRange time;
  AxisRange potential;
  ASSERT_TRUE(ParseTimeRange("0", "100 s", time));
  ASSERT_TRUE(ParsePotentialRange("-500", "500 mV", potential));

  const ToolRun r = Tool({"export", (dir.path() / "odd.wvd").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, ExportText(s, m, time, potential));
  EXPECT_NE(r.err.find("time axis"), std::string::npos) << r.err;
}

TEST_F(ToolTest, InfoShowsTheStoredMethod) {
  const ToolRun r = Tool({"info", SampleFile().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* part : {"50 (capacity 16350", "0 s to 73.5 s", "\"120 min\"", "\"500 mV\"", "0.01 V", "River \\xE9",
                           "\"0,5,5,10\"", "\"20\""}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
}

TEST_F(ToolTest, ExitCodes) {
  const std::string good = SampleFile().string();
  auto cut = EncodeDataFile(series, method);
  cut.resize(cut.size() - 1);
  WriteAll(dir.path() / "cut.wvd", cut);
  const std::string damaged = (dir.path() / "cut.wvd").string();
  const std::string missing = (dir.path() / "none.wvd").string();
  const std::string unwritable = (dir.path() / "no-folder" / "x.txt").string();

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{"-h"}, 0},
      {{"info", good}, 0},
      {{"export", missing}, 1},
      {{"info", missing}, 1},
      {{"export", damaged}, 1},
      {{"info", damaged}, 1},
      {{"export", good, unwritable}, 1},
      {{}, 2},
      {{"convert", good}, 2},
      {{"export"}, 2},
      {{"export", good, "a.txt", "b.txt"}, 2},
      {{"info"}, 2},
      {{"info", good, good}, 2},
      {{"--help", "export"}, 2},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode == 0) {
      EXPECT_FALSE(r.out.empty());
    } else {
      EXPECT_FALSE(r.err.empty());
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
}  // namespace marvane
