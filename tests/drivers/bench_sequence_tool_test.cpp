// marvane-tool sequence on the bench driver (libsigrok's demo as the meter, a Modbus TCP
// board of the test's own): a board that stops answering in the middle of a row is told on
// standard error, the row is kept as an interrupted run and marked, the tool ends with its
// own exit status, and --resume measures the row again once the board answers. And a meter
// slower than the method's period is told at the run's start.

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "raw_modbus_board.h"
#include "sequence/sequence.h"
#include "test_support.h"
#include "tool_test_support.h"
#include "tools/tool_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

// Period 0.1 s, cycles of 4 s: valve 1 open for the first 2 s, valve 2 for the last 2 s.
void WriteMethod(const fs::path& folder) {
  Settings settings;
  settings.image = DefaultSettingsFile();
  MethodRecord& m = settings.image.table.records[settings.image.table.currentMethod];
  m.period = Real48::Saturating(0.1);
  m.timeMaxText.set("1000 s");
  m.valveProgram.cycleTimeText.set("4");
  m.valveProgram.switchTimes[0].set("0,2,2");
  m.valveProgram.switchTimes[1].set("2,2");
  settings.method = settings.currentSlot();
  settings.display = settings.image.display;
  ASSERT_TRUE(WriteSettings(folder, settings));
}

constexpr const char* kSequenceCsv =
    "role,name,concentration,injections,position\r\n"
    "standard,A,1e-5,2,1\r\n"
    "sample,S,,2,2\r\n";

class BenchSequenceTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
    ::setenv("XDG_RUNTIME_DIR", claims.path().c_str(), 1);
    WriteMethod(work.path());
    std::ofstream(work.path() / "seq.csv", std::ios::binary) << kSequenceCsv;
    // Enter for every "Put ... in place" prompt: the bench driver has no sample changer.
    std::ofstream(work.path() / "answers") << std::string(20, '\n');
  }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  std::vector<std::string> Args(const std::vector<std::string>& extra = {}) const {
    return test::SequenceArgs(work.path(), out(), extra);
  }
  fs::path out() const { return work.path() / "run"; }

  // Starts the tool in the work folder, its answers on standard input; returns its pid.
  pid_t Spawn(const std::vector<std::string>& args) {
    return test::SpawnTool(MARVANE_TOOL_PATH, args, work.path(), work.path() / "stderr", work.path() / "answers");
  }
  static int Wait(pid_t pid) { return test::WaitTool(pid); }
  std::string Stderr() const { return test::ReadText(work.path() / "stderr"); }

  test::TempFolder work, claims;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(BenchSequenceTool, ABoardThatStopsAnsweringEndsTheSequenceWithItsOwnStatusAndResumeGoesOn) {
  test::RawModbusBoard board;
  ASSERT_NE(board.Port(), 0);
  std::ofstream(work.path() / "rtqdev.ini")
      << "[meter]\nconfig = amplitude=0:offset=0.1\n[valves]\nmodbus = " << board.Address() << "\n";

  const pid_t tool = Spawn(Args({"--device-library", BENCH_DRIVER}));
  // Silent once valve 2 has opened, 2 s into row 1: the switch at 4 s goes unanswered.
  bool opened = false;
  for (int i = 0; i < 600 && !opened; ++i) {
    for (const test::RawModbusBoard::Request& w : board.Writes()) opened = opened || w.bits == "01000000";
    if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(opened) << Stderr();
  board.SetMode(test::RawModbusBoard::Mode::Silent);
  const int status = Wait(tool);
  const std::string err = Stderr();
  EXPECT_EQ(status, tool::kExitDevice) << err;
  EXPECT_EQ(Count(err, "The valve board does not answer: Connection timed out; Modbus " + board.Address()), 1u) << err;
  EXPECT_NE(err.find("The valves failed in the run of row 1 of 2, so the sequence ends there. Its points are in "
                     "01-A.interrupted.wvd."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("--resume goes on from row 1"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(out() / "01-A.interrupted.wvd"));
  EXPECT_TRUE(fs::exists(out() / "01-A.valves-failed"));
  EXPECT_FALSE(fs::exists(out() / "01-A.wvd"));
  EXPECT_FALSE(fs::exists(out() / "results.csv"));

  board.SetMode(test::RawModbusBoard::Mode::Answer);
  const int resumed = Wait(Spawn(Args({"--device-library", BENCH_DRIVER, "--resume"})));
  const std::string again = Stderr();
  // Measured and written; the demo's flat line has no peaks, which results.csv flags.
  EXPECT_TRUE(resumed == 0 || resumed == tool::kExitFlagged) << resumed << "\n" << again;
  EXPECT_EQ(again.find("does not answer"), std::string::npos) << again;
  const SequenceLoad load = LoadSequence(out() / "sequence.csv");
  ASSERT_TRUE(load) << load.error;
  EXPECT_EQ(FirstRowToMeasure(load.sequence, out()), 2u);
  EXPECT_FALSE(fs::exists(out() / "01-A.valves-failed")) << "the row's new run took the failed one's place";
  const std::string results = test::ReadText(out() / "results.csv");
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.find("valves_failed"), std::string::npos) << results;
}

// The simulated line with a conversion of 1 s gives a reading a second; the method's period
// is 0.1 s. The tool says so at the run's start, once for the sequence.
TEST_F(BenchSequenceTool, AMeterSlowerThanThePeriodIsToldAtTheRunsStart) {
  std::ofstream(work.path() / "rtqdev.ini") << "[meter]\nconversion = 1000\n";
  const pid_t tool = Spawn(Args());
  const std::string words =
      "The potential meter gives a new reading only every 1 s, but the method's period is 0.1 s: each point waits "
      "for the meter, so points come late and some are lost.";
  bool told = false;
  for (int i = 0; i < 300 && !told; ++i) {
    told = Stderr().find(words) != std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(tool, SIGINT);
  Wait(tool);
  EXPECT_TRUE(told) << Stderr();
  EXPECT_EQ(Count(Stderr(), words), 1u) << Stderr();
}

}  // namespace
}  // namespace marvane
