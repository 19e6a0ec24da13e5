// A sequence measured through marvane-tool sequence on the simulated line with a tray and
// a fast method (cycles of 4 s, two injections a row): four standards, a check and two
// samples. The tool is killed after the third row and goes on with --resume; the samples
// are found within 2 % of the tray's concentrations, and the AnIML document validates
// against the AnIML core schema with xmllint.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "config/settings.h"
#include "data/data_file.h"
#include "fast_line.h"
#include "sequence/sequence.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

#ifndef MARVANE_SCHEMA_FOLDER
#define MARVANE_SCHEMA_FOLDER ""
#endif

void WriteFastSettings(const fs::path& folder) {
  Settings settings;
  test::UseFastMethod(settings);
  ASSERT_TRUE(WriteSettings(folder, settings));
}

const std::string kSimulation =
    std::string(test::kFastLine) +
    "[tray]\nmove = 0.3\n1 = 1e-5\n2 = 1e-4\n3 = 1e-3\n4 = 1e-2\n5 = 1e-4\n6 = 3e-5\n7 = 3e-4\n";

constexpr const char* kSequenceCsv =
    "role,name,concentration,injections,position\r\n"
    "standard,Std 1,1e-5,2,1\r\n"
    "standard,Std 2,1e-4,2,2\r\n"
    "standard,Std 3,1e-3,2,3\r\n"
    "standard,Std 4,1e-2,2,4\r\n"
    "check,Check,1e-4,2,5\r\n"
    "sample,\"River, upstream\",,2,6\r\n"
    "sample,Well,,2,7\r\n";

class SequenceTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
    ::setenv("XDG_RUNTIME_DIR", claims.path().c_str(), 1);
    WriteFastSettings(work.path());
    std::ofstream(work.path() / "rtqdev.ini") << kSimulation;
    std::ofstream(work.path() / "seq.csv", std::ios::binary) << kSequenceCsv;
  }

  std::vector<std::string> Args(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args{"sequence",   (work.path() / "seq.csv").string(),   "--out", out().string(),
                                  "--settings", (work.path() / "merkon.ini").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  fs::path out() const { return work.path() / "run"; }

  // Starts the tool in the work folder with stdin from /dev/null; returns its pid.
  pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(work.path().c_str()) != 0) ::_exit(126);
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open((work.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(err, 1);
      ::dup2(err, 2);
      std::vector<char*> argv{const_cast<char*>(MARVANE_TOOL_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(MARVANE_TOOL_PATH, argv.data());
      ::_exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  // Waits until file exists or the process ended; false when it ended first.
  static bool WaitFor(const fs::path& file, pid_t pid) {
    for (int i = 0; i < 1200; ++i) {
      if (fs::exists(file)) return true;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string Stderr() const { return test::ReadText(work.path() / "stderr"); }

  test::TempFolder work, claims;
};

// The results.csv records by name.
std::map<std::string, std::vector<std::string>> ResultRecords(const std::string& text) {
  std::map<std::string, std::vector<std::string>> records;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    fields.push_back(field);
    records[fields[0]] = fields;
  }
  return records;
}

TEST_F(SequenceTool, AKilledSequenceGoesOnAndFindsTheSamplesOfTheTray) {
  const pid_t first = Spawn(Args());
  ASSERT_TRUE(WaitFor(out() / "03-Std 3.wvd", first)) << Stderr();
  ::kill(first, SIGKILL);
  EXPECT_EQ(Wait(first), -SIGKILL);
  EXPECT_FALSE(fs::exists(out() / "04-Std 4.wvd"));

  // Without --resume the measured rows are not touched.
  const test::ToolRun refused = test::RunTool(MARVANE_TOOL_PATH, Args(), work.path());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--resume"), std::string::npos) << refused.err;
  const auto std1Time = fs::last_write_time(out() / "01-Std 1.wvd");

  const pid_t second = Spawn(Args({"--resume"}));
  EXPECT_EQ(Wait(second), 0) << Stderr();
  const std::string progress = Stderr();
  EXPECT_NE(progress.find("going on at row 4 of 7"), std::string::npos) << progress;
  EXPECT_NE(progress.find("row 7 of 7: 07-Well.wvd saved"), std::string::npos) << progress;
  EXPECT_EQ(progress.find("row 1 of 7"), std::string::npos) << progress;
  EXPECT_EQ(fs::last_write_time(out() / "01-Std 1.wvd"), std1Time);

  for (const char* file : {"01-Std 1.wvd", "04-Std 4.wvd", "05-Check.wvd", "06-River, upstream.wvd", "07-Well.wvd",
                           "calibration.cal", "results.csv", "results.animl", "sequence.csv"})
    EXPECT_TRUE(fs::exists(out() / file)) << file;
  // Each run holds its two injections of 4 s at 0.1 s.
  const ReadResult well = ReadDataFile(out() / "07-Well.wvd");
  ASSERT_TRUE(well) << well.error;
  EXPECT_NEAR(well.data.points.back().t(), 8.0, 0.3);
  EXPECT_EQ(well.data.method.valveProgram.cycleCountText.str(), "2");

  const std::string csv = test::ReadText(out() / "results.csv");
  ASSERT_TRUE(csv.starts_with(
      "name,role,position,injections,mean_height_mv,concentration,sd,rsd_percent,low,high,recovery_percent,flags\r\n"))
      << csv;
  auto records = ResultRecords(csv);
  ASSERT_EQ(records.size(), 7u) << csv;
  // The flags are the calibration's tests: the fast method's 1 s plugs leave the peaks
  // short of their plateau (the electrode's 0.5 s response), so the slope is well under
  // Nernst's and every row says so. Each second injection stands on the tail of the first
  // 4 s before, which is told (on_tail) where it passes its share of the height, and
  // carry-over lies near its 1 % limit on this line, so with the timing of a real clock
  // either may be flagged too; nothing else is. The check is judged against the calibration's limits (+/- 5 %), the
  // samples against the tray to 2 %.
  const std::map<std::string, std::pair<double, double>> tray{
      {"River, upstream", {3e-5, 0.02}}, {"Well", {3e-4, 0.02}}, {"Check", {1e-4, 0.05}}};
  for (const auto& [name, expected] : tray) {
    SCOPED_TRACE(name);
    const std::vector<std::string>& r = records[name];
    ASSERT_EQ(r.size(), 12u);
    const double found = std::strtod(r[5].c_str(), nullptr);
    EXPECT_NEAR(found / expected.first, 1.0, expected.second) << csv;
    std::set<std::string> flags;
    for (std::size_t from = 0; from <= r[11].size();) {
      const std::size_t end = std::min(r[11].find(';', from), r[11].size());
      flags.insert(r[11].substr(from, end - from));
      from = end + 1;
    }
    EXPECT_TRUE(flags.contains("slope_fail")) << csv;
    flags.erase("slope_fail");
    flags.erase("carry_over");
    flags.erase("on_tail");
    EXPECT_TRUE(flags.empty()) << csv;
  }
  EXPECT_NEAR(std::strtod(records["Check"][10].c_str(), nullptr), 100.0, 5.0);
  EXPECT_EQ(records["Well"][1], "sample");
  EXPECT_EQ(records["Well"][2], "7");
  EXPECT_EQ(records["Well"][3], "2");

  const fs::path schema = fs::path(MARVANE_SCHEMA_FOLDER) / "animl-core.xsd";
  if (std::string(MARVANE_SCHEMA_FOLDER).empty() || !fs::exists(schema) ||
      std::system("command -v xmllint >/dev/null") != 0) {
    GTEST_SKIP() << "SKIPPED: the AnIML schemas or xmllint are not here";
  }
  const test::ToolRun valid = test::RunTool(
      "xmllint", {"--nonet", "--noout", "--schema", schema.string(), (out() / "results.animl").string()}, work.path());
  EXPECT_EQ(valid.exitCode, 0) << valid.err;
  const std::string animl = test::ReadText(out() / "results.animl");
  EXPECT_NE(animl.find("<Sample name=\"River, upstream\" sampleID=\"S06\""), std::string::npos);
  EXPECT_NE(animl.find("experimentStepID=\"E07\""), std::string::npos);
}

TEST_F(SequenceTool, CtrlCKeepsTheCurrentRowsPointsAndEndsWithoutResults) {
  const pid_t pid = Spawn(Args());
  ASSERT_TRUE(WaitFor(out() / "01-Std 1.wvd", pid)) << Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ::kill(pid, SIGINT);
  EXPECT_EQ(Wait(pid), 1) << Stderr();
  const ReadResult kept = ReadDataFile(out() / "02-Std 2.interrupted.wvd");
  ASSERT_TRUE(kept) << kept.error << Stderr();
  EXPECT_GT(kept.data.points.size(), 5u);
  EXPECT_FALSE(fs::exists(out() / "02-Std 2.wvd"));
  EXPECT_FALSE(fs::exists(out() / "results.csv"));
  EXPECT_NE(Stderr().find("aborted at row 2 of 7"), std::string::npos) << Stderr();
}

TEST_F(SequenceTool, WrongArgumentsAndABadSequenceChangeNothing) {
  std::ofstream(work.path() / "bad.csv", std::ios::binary)
      << "role,name,concentration,injections,position\r\nstandard,S,,2,1\r\n";
  const std::string seq = (work.path() / "seq.csv").string();
  test::ExpectExitCodes(MARVANE_TOOL_PATH,
                        {{{"sequence"}, 2},
                         {{"sequence", seq}, 2},
                         {{"sequence", seq, "--out"}, 2},
                         {{"sequence", seq, "--out", out().string(), "--method", "12"}, 2},
                         {{"sequence", seq, "--out", out().string(), "--model", "cubic"}, 2},
                         {{"sequence", seq, "--out", out().string(), "--resume"}, 2},
                         {{"sequence", (work.path() / "missing.csv").string(), "--out", out().string()}, 1},
                         {{"sequence", (work.path() / "bad.csv").string(), "--out", out().string()}, 1}},
                        work.path());
  const test::ToolRun bad = test::RunTool(
      MARVANE_TOOL_PATH, {"sequence", (work.path() / "bad.csv").string(), "--out", out().string()}, work.path());
  EXPECT_NE(bad.err.find("bad.csv: Line 2: a standard needs a concentration"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(out()));
}

}  // namespace
}  // namespace marvane
