// Sequences measured through marvane-tool sequence on the simulated line with a tray and
// a quick method (cycles of 1.5 s, two injections a row): four standards, a check and two
// samples. The tool is killed at moments of a row's run (its first tick, mid-injection,
// the changer's move, the results' writes) and goes on with --resume to the end: every
// row measured once, no file torn, the points of the row that was cut short kept, and
// results that an unbroken pass over the same runs gives byte for byte. The samples are
// found within 2 % of the tray's concentrations, the AnIML document validates against
// the AnIML core schema with xmllint, and each end has its exit status.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "analysis/peak_heights.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "config/settings.h"
#include "data/data_file.h"
#include "fast_line.h"
#include "kill_trials.h"
#include "sequence/sequence.h"
#include "sequence/sequence_results.h"
#include "sequence/sequence_settings.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

#ifndef MARVANE_SCHEMA_FOLDER
#define MARVANE_SCHEMA_FOLDER ""
#endif

void WriteQuickSettings(const fs::path& folder) {
  Settings settings;
  test::UseQuickMethod(settings);
  ASSERT_TRUE(WriteSettings(folder, settings));
}

const std::string kSimulation = std::string(test::kQuickLine) + test::kTray;

// The rows' data files of kSequenceCsv.
const std::vector<std::string> kRowFiles{"01-Std 1.wvd", "02-Std 2.wvd",           "03-Std 3.wvd", "04-Std 4.wvd",
                                         "05-Check.wvd", "06-River, upstream.wvd", "07-Well.wvd"};

class SequenceTool : public ::testing::Test {
 public:
  void SetUp() override {
    if (!test::ToolBuilt()) GTEST_SKIP() << "marvane-tool was not built";
    // The claim and the run journals of this test's own copies of the tool.
    ::setenv("XDG_RUNTIME_DIR", claims.path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    WriteQuickSettings(work.path());
    std::ofstream(work.path() / "rtqdev.ini") << kSimulation;
    std::ofstream(work.path() / "seq.csv", std::ios::binary) << test::kTraySequenceCsv;
  }

  std::vector<std::string> Args(const std::vector<std::string>& extra = {}, const fs::path& outFolder = {}) const {
    return test::SequenceArgs(work.path(), outFolder.empty() ? out() : outFolder, extra);
  }
  fs::path out() const { return work.path() / "run"; }
  fs::path journals() const { return state.path() / "marvane"; }

  // Starts the tool in the work folder with stdin from /dev/null, its output to the file
  // errName; returns its pid.
  pid_t Spawn(const std::vector<std::string>& args, const std::string& errName = "stderr") {
    return test::SpawnTool(MARVANE_TOOL_PATH, args, work.path(), work.path() / errName);
  }
  static int Wait(pid_t pid) { return test::WaitTool(pid); }
  // Waits until found() or the process ended; false when it ended first. Looks every
  // millisecond, so that a kill comes close behind what it waits for.
  static bool WaitUntil(const std::function<bool()>& found, pid_t pid) {
    for (int i = 0; i < 120000; ++i) {
      if (found()) return true;
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  static bool WaitFor(const fs::path& file, pid_t pid) {
    return WaitUntil([&] { return fs::exists(file); }, pid);
  }
  // A journal in the state folder whose name holds part (a row's file name, as the
  // journal's name keeps it).
  bool JournalOf(const std::string& part) const {
    std::error_code ec;
    for (fs::directory_iterator it(journals(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().find(part) != std::string::npos) return true;
    return false;
  }
  std::string Stderr(const std::string& name = "stderr") const { return test::ReadText(work.path() / name); }
  // Runs the tool in the work folder to its end.
  test::ToolRun Run(const std::vector<std::string>& args) {
    test::ToolRun r;
    r.exitCode = Wait(Spawn(args, "stderr-run"));
    r.err = Stderr("stderr-run");
    return r;
  }

  test::TempFolder work, claims, state;
};

// A file as one write left it: its inode and the time it was written.
struct Written {
  ino_t inode = 0;
  std::int64_t ns = 0;
  friend bool operator==(const Written&, const Written&) = default;
};
std::map<std::string, Written> CompleteRows(const fs::path& folder) {
  std::map<std::string, Written> rows;
  for (const std::string& name : kRowFiles) {
    struct stat st {};
    if (!ReadDataFile(folder / name) || ::stat((folder / name).c_str(), &st) != 0) continue;
    rows[name] = {st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return rows;
}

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

  // The killed copy's claim holds nothing: the run starts without a Stop.
  const pid_t second = Spawn(Args({"--resume"}));
  EXPECT_EQ(Wait(second), 0) << Stderr();
  const std::string progress = Stderr();
  EXPECT_EQ(progress.find("used by other program"), std::string::npos) << progress;
  EXPECT_NE(progress.find("going on at row 4 of 7"), std::string::npos) << progress;
  EXPECT_NE(progress.find("row 7 of 7: 07-Well.wvd saved"), std::string::npos) << progress;
  EXPECT_EQ(progress.find("row 1 of 7"), std::string::npos) << progress;
  EXPECT_EQ(fs::last_write_time(out() / "01-Std 1.wvd"), std1Time);

  for (const char* file : {"01-Std 1.wvd", "04-Std 4.wvd", "05-Check.wvd", "06-River, upstream.wvd", "07-Well.wvd",
                           "calibration.cal", "results.csv", "results.animl", "sequence.csv"})
    EXPECT_TRUE(fs::exists(out() / file)) << file;
  // Each run holds its two injections of 1.5 s at 0.1 s.
  const ReadResult well = ReadDataFile(out() / "07-Well.wvd");
  ASSERT_TRUE(well) << well.error;
  EXPECT_NEAR(well.data.points.back().t(), 3.0, 0.3);
  EXPECT_EQ(well.data.method.valveProgram.cycleCountText.str(), "2");

  const std::string csv = test::ReadText(out() / "results.csv");
  ASSERT_TRUE(csv.starts_with(
      "name,role,position,injections,mean_height_mv,concentration,sd,rsd_percent,low,high,recovery_percent,flags\r\n"))
      << csv;
  auto records = ResultRecords(csv);
  ASSERT_EQ(records.size(), 7u) << csv;
  // The quick line's peaks reach their height and wash out within a cycle: every test of
  // the calibration passes, so no row is flagged (the exit status 0 says so too). The
  // check is judged against the calibration's limits (+/- 5 %), the samples against the
  // tray to 2 %.
  const std::map<std::string, std::pair<double, double>> tray{
      {"River, upstream", {3e-5, 0.02}}, {"Well", {3e-4, 0.02}}, {"Check", {1e-4, 0.05}}};
  for (const auto& [name, expected] : tray) {
    SCOPED_TRACE(name);
    const std::vector<std::string>& r = records[name];
    ASSERT_EQ(r.size(), 12u);
    const double found = std::strtod(r[5].c_str(), nullptr);
    EXPECT_NEAR(found / expected.first, 1.0, expected.second) << csv;
  }
  for (const auto& [name, r] : records) EXPECT_EQ(r[11], "") << name << "\n" << csv;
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

// Where in a sequence the tool is killed.
enum class KillAt {
  FirstTick,     // as row 2's run begins: its journal has just been made
  MidInjection,  // half way through row 4's two injections
  ChangerMove,   // just after row 3 is saved, while the changer moves to row 4
  ResultsWrites  // after the last row, between the results' writes
};

struct KillCase {
  const char* name;
  KillAt at;
};

class SequenceToolKill : public SequenceTool, public ::testing::WithParamInterface<KillCase> {};

// An AnIML document with its AuditTrailEntrySet taken out.
std::string WithoutAuditTrail(std::string document) {
  const std::size_t from = document.find("<AuditTrailEntrySet");
  const std::string end = "</AuditTrailEntrySet>";
  const std::size_t to = document.find(end, from);
  if (from != std::string::npos && to != std::string::npos) document.erase(from, to + end.size() - from);
  return document;
}

// After a kill of the tool measuring into outFolder: --resume goes on to the end with
// every row measured once, no file torn, the points of a row that was cut short kept in
// its interrupted file (checked for row cutRow when given), and the results those of an
// unbroken pass over the same runs, byte for byte.
void GoOnAfterAKill(SequenceTool& t, const fs::path& outFolder, std::optional<std::size_t> cutRow = {}) {
  const std::map<std::string, Written> before = CompleteRows(outFolder);
  const std::size_t measured = before.size();
  const test::ToolRun resumed = t.Run(t.Args({"--resume"}, outFolder));
  const std::string& progress = resumed.err;
  // Every row measured and every result written. A flag (3) can come from the
  // calibration's statistics on a noisy line: a lack-of-fit test at p < 0.05 flags one
  // calibration in twenty that is straight; an unbroken pass over the same runs must end
  // with the same status (below).
  EXPECT_TRUE(resumed.exitCode == 0 || resumed.exitCode == 3) << resumed.exitCode << "\n" << progress;
  EXPECT_EQ(progress.find("used by other program"), std::string::npos) << progress;
  if (measured == kRowFiles.size()) {
    EXPECT_NE(progress.find("every row is measured; writing the results"), std::string::npos) << progress;
  } else {
    EXPECT_NE(progress.find("going on at row " + std::to_string(measured + 1) + " of 7"), std::string::npos)
        << progress;
  }
  // Each row measured once: what was measured is untouched, the rest saved once now.
  for (const auto& [name, written] : before) EXPECT_EQ(CompleteRows(outFolder)[name], written) << name;
  for (std::size_t row = 0; row < kRowFiles.size(); ++row) {
    const std::string line = "row " + std::to_string(row + 1) + " of 7: " + kRowFiles[row] + " saved";
    std::size_t count = 0;
    for (std::size_t i = progress.find(line); i != std::string::npos; i = progress.find(line, i + 1)) ++count;
    EXPECT_EQ(count, row < measured ? 0u : 1u) << line << "\n" << progress;
  }
  EXPECT_EQ(CompleteRows(outFolder).size(), kRowFiles.size());

  // The row that was cut short: its journal's points are kept as Abort keeps them.
  if (cutRow) {
    const std::string name = kRowFiles[*cutRow].substr(0, kRowFiles[*cutRow].size() - 4) + ".interrupted.wvd";
    const ReadResult kept = ReadDataFile(outFolder / name);
    ASSERT_TRUE(kept) << kept.error << progress;
    EXPECT_GT(kept.data.points.size(), 5u);
    EXPECT_LT(kept.data.points.back().t(), 3.0);
    EXPECT_NE(
        progress.find("row " + std::to_string(*cutRow + 1) + " of 7: the " + std::to_string(kept.data.points.size()) +
                      " points of its run that was cut short are kept in " + name),
        std::string::npos)
        << progress;
  }
  EXPECT_FALSE(t.JournalOf(".mrj")) << "a journal is left";

  // No file torn: every data file, the copy and the results read whole.
  for (const auto& entry : fs::directory_iterator(outFolder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".wvd")) {
      EXPECT_TRUE(ReadDataFile(entry.path())) << name;
    }
  }
  EXPECT_TRUE(LoadSequence(outFolder / "sequence.csv"));
  const CalibrationLoad calibration = LoadCalibration(outFolder / "calibration.cal");
  EXPECT_TRUE(calibration) << calibration.error;
  EXPECT_EQ(ResultRecords(test::ReadText(outFolder / "results.csv")).size(), 7u);
  EXPECT_TRUE(test::ReadText(outFolder / "results.animl").ends_with("</AnIML>\n"));

  // An unbroken pass over the same runs: the rows alone in a folder of their own, each
  // with its time of writing, which dates the results (the newest row's).
  const fs::path again = outFolder.string() + "-again";
  fs::create_directory(again);
  for (const std::string& name : kRowFiles) {
    fs::copy_file(outFolder / name, again / name);
    fs::last_write_time(again / name, fs::last_write_time(outFolder / name));
  }
  fs::copy_file(outFolder / "sequence.csv", again / "sequence.csv");
  const test::ToolRun regenerated = t.Run(t.Args({"--resume"}, again));
  EXPECT_EQ(regenerated.exitCode, resumed.exitCode) << regenerated.err;
  for (const char* file : {"results.csv", "calibration.cal"})
    EXPECT_EQ(test::ReadText(outFolder / file), test::ReadText(again / file)) << file;
  // The results document too, but for its audit trail: each pass records its own
  // entries (who wrote the results, and when), the resumed pass those of its rows.
  const std::string resumedDocument = test::ReadText(outFolder / "results.animl");
  EXPECT_EQ(WithoutAuditTrail(resumedDocument), WithoutAuditTrail(test::ReadText(again / "results.animl")));
  EXPECT_NE(resumedDocument.find("results of the sequence"), std::string::npos);
}

// Killed at a moment of a row's run and resumed to the end.
TEST_P(SequenceToolKill, GoesOnToTheEndWithEveryRowMeasuredOnce) {
  const KillAt at = GetParam().at;
  const pid_t first = Spawn(Args(), "stderr-killed");
  switch (at) {
    case KillAt::FirstTick:
      ASSERT_TRUE(WaitUntil([&] { return JournalOf("-02_Std_2.wvd-"); }, first)) << Stderr("stderr-killed");
      break;
    case KillAt::MidInjection:
      ASSERT_TRUE(WaitUntil([&] { return JournalOf("-04_Std_4.wvd-"); }, first)) << Stderr("stderr-killed");
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      break;
    case KillAt::ChangerMove:
      ASSERT_TRUE(WaitFor(out() / "03-Std 3.wvd", first)) << Stderr("stderr-killed");
      break;
    case KillAt::ResultsWrites:
      ASSERT_TRUE(WaitFor(out() / "calibration.cal", first)) << Stderr("stderr-killed");
      break;
  }
  ::kill(first, SIGKILL);
  ASSERT_EQ(Wait(first), -SIGKILL) << Stderr("stderr-killed");
  const std::size_t measured = CompleteRows(out()).size();
  if (at == KillAt::ResultsWrites) {
    ASSERT_EQ(measured, kRowFiles.size());
  } else {
    ASSERT_LT(measured, kRowFiles.size());
  }
  GoOnAfterAKill(*this, out(), at == KillAt::MidInjection ? std::optional<std::size_t>(3) : std::nullopt);
}

// Kills at random moments of the sequence: one in every build, MARVANE_TOOL_KILLS of
// them when that is set (MARVANE_KILL_SEED seeds them); scripts/sequence_kill_trial.sh
// runs it so.
TEST_F(SequenceTool, KilledAtRandomMomentsEachGoesOnToTheEnd) {
  // The sequence takes about 24 s on the quick line.
  test::RandomKills("MARVANE_TOOL_KILLS", 1, 50.0, 24000.0, [&](int i, double ms) -> std::string {
    const fs::path folder = work.path() / ("run-" + std::to_string(i + 1));
    const pid_t first = Spawn(Args({}, folder), "stderr-killed");
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(ms * 1000.0)));
    ::kill(first, SIGKILL);
    const int killed = Wait(first);
    EXPECT_TRUE(killed == -SIGKILL || killed == 0) << killed << Stderr("stderr-killed");
    const std::string how = "killed " + std::to_string(std::lround(ms)) + " ms after its start";
    if (!fs::exists(folder / "sequence.csv")) return how + " before it began";  // nothing to go on with
    const std::size_t measured = CompleteRows(folder).size();
    GoOnAfterAKill(*this, folder);
    return how + " with " + std::to_string(measured) + " rows measured";
  });
}

INSTANTIATE_TEST_SUITE_P(Moments, SequenceToolKill,
                         ::testing::Values(KillCase{"FirstTick", KillAt::FirstTick},
                                           KillCase{"MidInjection", KillAt::MidInjection},
                                           KillCase{"ChangerMove", KillAt::ChangerMove},
                                           KillCase{"ResultsWrites", KillAt::ResultsWrites}),
                         [](const ::testing::TestParamInfo<KillCase>& kill) { return std::string(kill.param.name); });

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
  // The points are saved: the row's journal is retired.
  EXPECT_FALSE(JournalOf(".mrj"));
}

// A short sequence of three standards and a check, one injection each.
constexpr const char* kShortCsv =
    "role,name,concentration,injections,position\r\n"
    "standard,A,1e-5,1,1\r\n"
    "standard,B,1e-4,1,2\r\n"
    "standard,C,1e-3,1,3\r\n"
    "check,K,1e-4,1,5\r\n";

struct ExitCase {
  const char* name;
  const char* checkConcentration;  // what the sequence says the check holds (the tray: 1e-4)
  const char* blocked;             // a file of the results that a folder stands in the way of, or none
  int exitCode;
  const char* said;  // what standard error says
};

class SequenceToolExit : public SequenceTool, public ::testing::WithParamInterface<ExitCase> {};

// The exit status tells a script what happened: all well, a row flagged, a result that
// could not be written.
TEST_P(SequenceToolExit, TellsWhatHappened) {
  const ExitCase& c = GetParam();
  std::string csv = kShortCsv;
  csv.replace(csv.rfind("1e-4"), 4, c.checkConcentration);
  std::ofstream(work.path() / "seq.csv", std::ios::binary) << csv;
  if (*c.blocked) fs::create_directories(out() / c.blocked);
  const test::ToolRun r = Run(Args());
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".."), std::string::npos) << r.err;
  // Where the results are, the files written named.
  const std::string written = std::string(c.blocked) == "calibration.cal" ? "results.csv, results.animl"
                              : *c.blocked == '\0' ? "results.csv, results.animl, calibration.cal"
                                                   : "";
  if (!written.empty()) {
    EXPECT_NE(r.err.find("Its results are in " + out().string() + ": " + written + "."), std::string::npos) << r.err;
  }
  for (const char* row : {"01-A.wvd", "02-B.wvd", "03-C.wvd", "04-K.wvd"})
    EXPECT_TRUE(ReadDataFile(out() / row)) << row;
  if (std::string(c.blocked) != "results.csv") {
    const auto records = ResultRecords(test::ReadText(out() / "results.csv"));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.at("K")[11], c.exitCode == 3 ? "recovery_fail" : "") << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SequenceToolExit,
    ::testing::Values(ExitCase{"AllWell", "1e-4", "", 0, "The sequence is measured."},
                      ExitCase{"ACheckFlagged", "2e-4", "", 3, "The sequence is measured."},
                      ExitCase{"ResultsAnimlNotWritten", "1e-4", "results.animl", 1, "results.animl"},
                      ExitCase{"ResultsCsvNotWritten", "1e-4", "results.csv", 1, "results.csv"},
                      ExitCase{"CalibrationNotWritten", "1e-4", "calibration.cal", 1, "calibration.cal"}),
    [](const ::testing::TestParamInfo<ExitCase>& end) { return std::string(end.param.name); });

// The results go to the results store; one that does not answer is told in words, the
// results stay in the folder and in the queue, and a later sending takes them.
TEST_F(SequenceTool, TheResultsGoToTheStoreOrWaitForIt) {
  std::ofstream(work.path() / "seq.csv", std::ios::binary) << kShortCsv;
  const test::ToolRun r = Run(Args({"--store", "postgresql://marvane@127.0.0.1:1/results"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;  // the results are measured and written all the same
  EXPECT_NE(r.err.find("The results store does not answer: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; the results are kept in the sequence folder and will be sent when it answers"),
            std::string::npos)
      << r.err;
  EXPECT_NE(test::ReadText(state.path() / "marvane" / "store-queue.json").find(out().filename().string()),
            std::string::npos);

  const std::string store = "sqlite:" + (work.path() / "lab.sqlite").string();
  const test::ToolRun sent = test::RunTool(MARVANE_TOOL_PATH, {"store", "send", "--store", store}, work.path());
  EXPECT_EQ(sent.exitCode, 0) << sent.err;
  const test::ToolRun found =
      test::RunTool(MARVANE_TOOL_PATH, {"results", "--store", store, "--role", "check"}, work.path());
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_NE(found.out.find("\r\nK,check,5,1,"), std::string::npos) << found.out;
  // The sequence's audit entries waited in the audit queue and went with them.
  const test::ToolRun trail =
      test::RunTool(MARVANE_TOOL_PATH, {"audit", "--store", store, "--object", out().filename().string()}, work.path());
  EXPECT_EQ(trail.exitCode, 0) << trail.err;
  for (const char* item : {"4 rows, from row 1", "data file of row 4 of 4", "results of the sequence"})
    EXPECT_NE(trail.out.find(item), std::string::npos) << item << "\n" << trail.out;
}

// A row whose file cannot be written ends the sequence with status 1; its run's journal
// keeps the points, which the next start keeps in the row's interrupted file, and the
// sequence goes on from that row.
TEST_F(SequenceTool, ARowThatCannotBeWrittenLosesNoPointAndGoesOnLater) {
  std::ofstream(work.path() / "seq.csv", std::ios::binary) << kShortCsv;
  fs::create_directories(out() / "02-B.wvd");  // in the way of row 2's file
  const test::ToolRun failed = Run(Args());
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  EXPECT_NE(failed.err.find("02-B.wvd"), std::string::npos) << failed.err;
  EXPECT_TRUE(JournalOf("-02_B.wvd-"));
  EXPECT_FALSE(fs::exists(out() / "results.csv"));

  fs::remove(out() / "02-B.wvd");
  const test::ToolRun resumed = Run(Args({"--resume"}));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
  const ReadResult kept = ReadDataFile(out() / "02-B.interrupted.wvd");
  ASSERT_TRUE(kept) << kept.error << resumed.err;
  // The whole of the row's one injection of 1.5 s.
  EXPECT_NEAR(kept.data.points.back().t(), 1.5, 0.2);
  EXPECT_NE(resumed.err.find("row 2 of 4: the " + std::to_string(kept.data.points.size()) +
                             " points of its run that was cut short are kept in 02-B.interrupted.wvd"),
            std::string::npos)
      << resumed.err;
  EXPECT_NE(resumed.err.find("going on at row 2 of 4"), std::string::npos) << resumed.err;
  EXPECT_TRUE(ReadDataFile(out() / "02-B.wvd"));
  EXPECT_FALSE(JournalOf(".mrj"));
}

// The sequence's calibration settings are the lab's: an anion at 35 degrees Celsius (its
// carrier high on the axis, its peaks downwards), from --calibration or from seq.cal beside
// seq.csv, gives Nernst's slope and the tray's samples; a settings file that holds
// entries, or cannot be read, measures nothing.
TEST_F(SequenceTool, AnAnionSequenceTakesItsCalibrationSettings) {
  std::ofstream(work.path() / "rtqdev.ini") << test::kQuickLine << "charge = -1\ntemperature = 35\ne0 = -120\n"
                                            << test::kTray;
  Calibration settings = DefaultSequenceSettings();
  settings.charge = -1;
  settings.temperature = 35;
  settings.concentrationUnit = "mol/kg";
  settings.checkLimitPercent = 3;
  ASSERT_TRUE(SaveSequenceSettings(work.path() / "anion.cal", settings));
  for (const bool besideTheSequence : {false, true}) {
    SCOPED_TRACE(besideTheSequence ? "seq.cal" : "--calibration");
    const fs::path folder = work.path() / (besideTheSequence ? "beside" : "named");
    if (besideTheSequence) fs::copy_file(work.path() / "anion.cal", work.path() / "seq.cal");
    const test::ToolRun r = Run(
        besideTheSequence ? Args({}, folder) : Args({"--calibration", (work.path() / "anion.cal").string()}, folder));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    CalibrationLoad written = LoadCalibration(folder / kSequenceCalibrationName);
    ASSERT_TRUE(written) << written.error;
    EXPECT_EQ(CalibrationSettingsOf(written.calibration), settings);
    TakePeakHeights(written.calibration);
    const CalibrationResult fit = FitCalibration(written.calibration);
    ASSERT_TRUE(fit.ok) << fit.error;
    EXPECT_GE(fit.slopePercent, 99.0);
    EXPECT_LE(fit.slopePercent, 101.0);
    const auto records = ResultRecords(test::ReadText(folder / "results.csv"));
    EXPECT_NEAR(std::stod(records.at("River, upstream")[5]) / 3e-5, 1.0, 0.01);
    EXPECT_NEAR(std::stod(records.at("Well")[5]) / 3e-4, 1.0, 0.01);
    EXPECT_NE(test::ReadText(folder / "results.animl").find("mol/kg"), std::string::npos);
  }

  // Settings with entries, or that do not read: nothing is measured.
  Calibration withEntries = settings;
  CalibrationEntry entry;
  entry.filePath = (work.path() / "x.wvd").string();
  entry.concentration = 1e-4;
  withEntries.entries.push_back(entry);
  ASSERT_TRUE(SaveCalibration(work.path() / "day.cal", withEntries));
  std::ofstream(work.path() / "broken.cal") << "{\"version\": 1, \"charge\": -1, \"entries\": []";
  for (const char* file : {"day.cal", "broken.cal", "missing.cal"}) {
    const fs::path folder = work.path() / file;
    const test::ToolRun r = Run(Args({"--calibration", (work.path() / file).string()}, folder.string() + ".run"));
    EXPECT_EQ(r.exitCode, 1) << file << r.err;
    EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder.string() + ".run")) << file;
  }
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

// The folders the window refuses the tool refuses too, with words, and writes nothing
// there: runs without the sequence.csv that says whose they are, and runs of another
// sequence (with --resume or without).
TEST_F(SequenceTool, AFolderOfRunsOfNoKnownOrAnotherSequenceIsRefused) {
  struct Case {
    const char* name;
    const char* copy;  // sequence.csv in the folder, or none
    std::vector<std::string> extra;
    const char* said;
  };
  const std::string other = "role,name,concentration,injections,position\r\nsample,Other,,1,1\r\n";
  for (const Case& c :
       {Case{"no copy", "", {}, "holds runs (01-Std 1.wvd) but no sequence.csv"},
        Case{"no copy, --resume", "", {"--resume"}, "holds runs (01-Std 1.wvd) but no sequence.csv"},
        Case{"a damaged copy", "role,name\r\n", {}, "but no sequence.csv that says whose they are ("},
        Case{"another sequence", other.c_str(), {}, "holds runs of another sequence"},
        Case{"another sequence, --resume", other.c_str(), {"--resume"}, "holds runs of another sequence"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    fs::create_directories(out());
    test::WriteAll(out() / "01-Std 1.wvd", {1, 2, 3});
    if (*c.copy) std::ofstream(out() / "sequence.csv", std::ios::binary) << c.copy;
    const std::vector<std::string> names = test::Names(out());
    const test::ToolRun r = test::RunTool(MARVANE_TOOL_PATH, Args(c.extra), work.path());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(test::Names(out()), names);
    EXPECT_EQ(test::ReadAll(out() / "01-Std 1.wvd"), (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

}  // namespace
}  // namespace marvane
