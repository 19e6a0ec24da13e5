// marvane-tool schedule run as a process: the schedule of a method of a settings file,
// and its exit codes.

#include <gtest/gtest.h>

#include <vector>

#include "config/settings.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

// Each test writes a settings image into its own temporary folder, starts the tool as a child
// process with that folder passed along, and judges it by exit code and captured output alone.
class ScheduleToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here, before the test body, keeps a build without the tool from failing every case.
    if (std::string(MARVANE_TOOL_PATH).empty()) GTEST_SKIP() << "marvane-tool is not built";
  }

  test::ToolRun Tool(const std::vector<std::string>& args) {
    return test::RunTool(MARVANE_TOOL_PATH, args, dir.path());
  }

  // The file is the struct's raw bytes, so its layout is exactly that of SettingsFile in memory.
  std::string Write(const SettingsFile& image, const char* name = "merkon.ini") {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&image);
    const auto path = dir.path() / name;
    test::WriteAll(path, std::vector<std::uint8_t>(bytes, bytes + sizeof image));
    return path.string();
  }

  // Slot 0 the defaults, slot 1 a program of its own, slot 2 one that does not compile.
  SettingsFile ThreeMethods() {
    SettingsFile f = DefaultSettingsFile();
    // The count is the highest slot in use, not the number of methods: 2 makes slots 0 to 2
    // selectable, and ExitCodes expects slot 3 to be refused.
    f.table.methodCount = 2;
    f.table.methodNames[1].set("Short cycle");
    f.table.methodNames[2].set("Broken");
    ValveProgram& p = f.table.records[1].valveProgram;
    // Starts from an empty program, so that nothing the slot held before shows up in the expected
    // schedule.
    p = ValveProgram{};
    p.cycleTimeText.set("2.5");
    p.cycleCountText.set("0");
    p.switchTimes[0].set("0.5,1");  // valve 1 open 0.5 .. 1.5 s
    p.switchTimes[5].set("1");      // valve 6 open from 1 s to the end of the cycle
    p.stopOpen[4].set(1);           // stop: valve 5
    p.pauseOpen[1].set(1);          // pause: valves 2 and 8
    p.pauseOpen[7].set(1);
    // The second number is a duration, so a negative one makes the program fail to compile.
    f.table.records[2].valveProgram.switchTimes[7].set("0,-5");
    return f;
  }

  test::TempFolder dir;
};

constexpr const char* kDefaultSchedule =
    "cycle time\t30\n"
    "cycles\t3\n"
    "0\t0\t01\n"
    "1\t0\t01\n"
    "2\t5\t02\n"
    "3\t10\t01\n"
    "4\t30\t00\n"
    "100\t0\t01\n";

// At 1 s valve 6 (20) joins valve 1 (01), giving 21; at 1.5 s valve 1 closes and leaves 20. The
// pause mask 82 is valve 2 (02) plus valve 8 (80).
constexpr const char* kShortCycleSchedule =
    "cycle time\t2.5\n"
    "cycles\t0\n"
    "0\t0\t10\n"
    "1\t0\t00\n"
    "2\t0.5\t01\n"
    "3\t1\t21\n"
    "4\t1.5\t20\n"
    "5\t2.5\t00\n"
    "100\t0\t82\n";

TEST_F(ScheduleToolTest, DefaultSettings) {
  const test::ToolRun r = Tool({"schedule", Write(DefaultSettingsFile())});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kDefaultSchedule);
  EXPECT_EQ(r.err, "");
}

TEST_F(ScheduleToolTest, TheCurrentMethodUnlessOneIsNamed) {
  SettingsFile f = ThreeMethods();
  f.table.currentMethod = 1;
  const std::string file = Write(f, "methods.ini");
  EXPECT_EQ(Tool({"schedule", file}).out, kShortCycleSchedule);
  EXPECT_EQ(Tool({"schedule", file, "--method", "1"}).out, kShortCycleSchedule);
  // Slot 0 is not the current method, so this shows the option overriding it, and also that it may
  // precede the file.
  EXPECT_EQ(Tool({"schedule", "--method", "0", file}).out, kDefaultSchedule);
}

TEST_F(ScheduleToolTest, AProgramThatDoesNotCompileNamesItsSlot) {
  const test::ToolRun r = Tool({"schedule", Write(ThreeMethods()), "--method", "2"});
  EXPECT_EQ(r.exitCode, 1);
  // A failed compile must leave standard output empty, so that a script reading it never takes
  // part of a schedule for a whole one.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("slot 2"), std::string::npos) << r.err;
}

TEST_F(ScheduleToolTest, ExitCodes) {
  const std::string good = Write(ThreeMethods());
  const std::string missing = (dir.path() / "none.ini").string();
  SettingsFile bad = DefaultSettingsFile();
  // The image keeps its full size, so the tool has to refuse it for its content.
  bad.table.methodCount = 10;
  const std::string damaged = Write(bad, "damaged.ini");
  test::WriteAll(dir.path() / "short.ini", std::vector<std::uint8_t>(16657, 0));
  const std::string cut = (dir.path() / "short.ini").string();

  // Code 1 means the file or its program could not be used, 2 that the command line was wrong. A
  // slot beyond the file's methods counts as the latter.
  const std::vector<test::ToolCase> cases = {
      {{"schedule", good}, 0},
      {{"schedule", good, "--method", "0"}, 0},
      {{"schedule", missing}, 1},
      {{"schedule", damaged}, 1},
      {{"schedule", cut}, 1},
      {{"schedule", dir.path().string()}, 1},
      {{"schedule"}, 2},
      {{"schedule", good, good}, 2},
      {{"schedule", good, "--method"}, 2},
      {{"schedule", good, "--method", "x"}, 2},
      {{"schedule", good, "--method", "-1"}, 2},
      {{"schedule", good, "--method", "10"}, 2},
      {{"schedule", good, "--method", "3"}, 2},  // the file has methods 0 to 2
      {{"schedule", good, "--method", "1", "--method", "1"}, 2},
      {{"schedule", good, "--slot", "1"}, 2},
  };
  test::ExpectExitCodes(MARVANE_TOOL_PATH, cases, dir.path());
}

}  // namespace
}  // namespace marvane
