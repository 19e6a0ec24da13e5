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

  ToolRun Tool(const std::vector<std::string>& args) { return test::RunTool(MARVANE_TOOL_PATH, args, dir.path()); }

  // A data file with a method whose axes are not the default ones.
  std::filesystem::path SampleFile() {
    method = DefaultMethodRecord();
    method.timeMaxText.set("120 min");
    method.potentialMinText.set("-500");
    method.potentialMaxText.set("500 mV");
    method.potentialShift = *Real48::FromDouble(0.01);
    method.description[2].set("River \xC3\xA9");  // stored as the Latin-1 byte E9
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
                           "\"0,5,5,20\"", "\"30\""}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
}

// An export onto the data file it reads, under its own name or another one (a symbolic
// or a hard link), is refused before anything is written.
TEST_F(ToolTest, ExportOntoTheDataFileItselfIsRefused) {
  const auto data = SampleFile();
  const auto before = test::ReadAll(data);
  std::filesystem::create_symlink(data.filename(), dir.path() / "soft.txt");
  std::filesystem::create_hard_link(data, dir.path() / "hard.txt");
  for (const auto& output : {data, dir.path() / "soft.txt", dir.path() / "hard.txt"}) {
    SCOPED_TRACE(output);
    const ToolRun r = Tool({"export", data.string(), output.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "marvane-tool: " + output.string() + " is the data file itself; nothing was written\n");
    EXPECT_EQ(test::ReadAll(data), before);
  }
}

// A folder that does not exist is no full disk: the message names the folder and the
// system's reason.
TEST_F(ToolTest, ExportIntoAMissingFolderSaysWhy) {
  const auto folder = dir.path() / "no-folder";
  const ToolRun r = Tool({"export", SampleFile().string(), (folder / "x.txt").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "marvane-tool: Cannot create a file in the folder " + folder.string() + ": No such file or directory\n");
}

TEST_F(ToolTest, ARefusedDataFileIsOneSentence) {
  auto cut = EncodeDataFile(PointSeries{}, DefaultMethodRecord());
  cut.resize(100);
  const auto path = dir.path() / "cut.wvd";
  WriteAll(path, cut);
  for (const char* command : {"info", "export"}) {
    const ToolRun r = Tool({command, path.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "marvane-tool: " + path.string() +
                         " is not a data file of this program, or it is damaged: it ends too early.\n");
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

  const std::vector<test::ToolCase> cases = {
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
  test::ExpectExitCodes(MARVANE_TOOL_PATH, cases, dir.path());
}

}  // namespace
}  // namespace marvane
