// The window's sequence killed at moments of a row's run and taken up again at the next
// start: the whole logic of the main window (MeasureController, its journal, the sequence
// window) runs in a child process over the simulated line with a tray on a fake clock; the
// child is killed (its own SIGKILL, or inside a file's write through the atomic writer's
// step hook), and a second child starts as the program starts: the run's journal and then
// the sequence are offered, the sequence's offer is taken, and it runs to the end with no
// Stop pressed anywhere. Every row is then measured once, no file is torn, and the
// results are those an unbroken pass over the same runs gives, byte for byte.
//
// MARVANE_WINDOW_KILLS=N adds N kills at random moments (MARVANE_KILL_SEED seeds them);
// scripts/sequence_kill_trial.sh runs it so.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/measure_controller.h"
#include "calibration/calibration_file.h"
#include "common/atomic_file.h"
#include "data/data_file.h"
#include "drivers/simulated/simulated_device.h"
#include "fake_clock.h"
#include "fake_reading_loops.h"
#include "fake_store_service.h"
#include "fake_window.h"
#include "fast_line.h"
#include "kill_trials.h"
#include "sequence/animl.h"
#include "sequence/sequence_folder.h"
#include "sequence_window/sequence_window_logic.h"
#include "test_support.h"
#include "workspace/commands.h"
#include "workspace/dialogs.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

// Where the child kills itself.
enum class Moment {
  FirstTick,     // the first point of row 2's run
  MidInjection,  // half way through row 4's run
  ChangerMove,   // the changer on its way to row 4
  RowWrite,      // inside the write of row 5's data file, its data half written
  ResultsWrite,  // inside the write of results.csv, before its rename
  At,            // at a time of the fake clock
};

struct Kill {
  Moment moment = Moment::At;
  double atMs = 0;  // Moment::At
};

// The folders of one trial: the start-up folder (settings, rtqdev.ini, the sequence and
// its folder seq/), the claim's folder and the state folder.
struct Trial {
  Trial() {
    fs::create_directories(work());
    fs::create_directories(claims());
    fs::permissions(claims(), fs::perms::owner_all);  // the claim's folder is the user's alone
    Settings settings;
    test::UseQuickMethod(settings);
    EXPECT_TRUE(WriteSettings(work(), settings));
    std::ofstream(work() / "rtqdev.ini") << test::kQuickLine << test::kTray;
    std::ofstream(work() / "seq.csv", std::ios::binary) << test::kTraySequenceCsv;
  }
  fs::path work() const { return root.path() / "work"; }
  fs::path claims() const { return root.path() / "claims"; }
  fs::path state() const { return root.path() / "state"; }
  fs::path out() const { return work() / "seq"; }
  test::TempFolder root;
};

// Child exit statuses.
constexpr int kSequenceMeasured = 0;  // the sequence ran to its end
constexpr int kSequenceCut = 3;       // it ended otherwise (the boxes say why)
constexpr int kNothingOffered = 4;    // the start offered no sequence to go on with

// The write step hook's state in the child: which write of the atomic writer to kill
// inside, at which step.
int gWriteToKill = 0;  // 0: none; counts down the writes begun
WriteStep gStepToKill = WriteStep::Rename;
int KillInsideWrite(WriteStep step) {
  if (step == WriteStep::CreateTemporary && gWriteToKill > 0) --gWriteToKill;
  if (gWriteToKill == 0 && step == gStepToKill) ::raise(SIGKILL);
  return 0;
}

// A window that answers the start-up's questions as an operator who takes the sequence's
// offer: the run's journal is kept for later (No, No), the sequence is gone on with.
class Operator : public test::FakeWindow {
 public:
  explicit Operator(const fs::path& log) : log_(log, std::ios::app) {}
  int MessageBox(const std::string& text, const std::string& cap, std::uint16_t style) override {
    log_ << text << "\n" << std::flush;
    FakeWindow::MessageBox(text, cap, style);
    if (text.starts_with("The sequence seq.csv ended")) return IDYES;
    if (text.starts_with("A measurement that was not saved") || text.starts_with("Delete the measurement")) return IDNO;
    return (style & MB_BUTTONS) == MB_OK ? IDOK : IDCANCEL;
  }

 private:
  std::ofstream log_;
};

// The program's start in the trial's folders, in this (child) process: the sequence is run
// from its file (resume false) or taken up from the start-up's offer; kill says where to end.
int RunProgram(const Trial& t, bool resume, const Kill& kill, const fs::path& log) {
  test::FakeClock clock{0.0};
  SimulatedDevice device(t.work(), SimulatedDeviceOptions{&clock, t.claims(), {}, 5});
  Operator win(log);
  test::FakeReadingLoops loops;
  loops.device = &device;
  test::FakeStoreService store;
  MeasureController controller(win.ports(), t.work(), device, loops, clock, t.state(), store);
  if (controller.Construct().outcome == LoadOutcome::Failed) return 2;
  controller.OnSize(900, 600);
  controller.SetUp();
  bool ran = false;
  win.dialogScripts[dialogs::kSequenceWindow.dialog].push_back([&](DialogFields& fields) {
    SequenceWindow& w = static_cast<SequenceWindowFields&>(fields).window;
    if (!resume) {
      win.fileChoices.push_back(FileChoice{t.work() / "seq.csv", 1});
      if (!w.Open()) return false;
      w.Run();
    }
    ran = true;
    const SequenceRunner& runner = w.runner();
    const Workspace& ws = controller.workspace();
    for (int step = 0; step < 100000 && runner.active(); ++step) {
      const double now = clock.NowMs();
      clock.Set(win.timerMs > 0 ? win.NextDeadline(now) : now + 100.0);
      if (win.timerMs > 0) controller.OnTimer(win.DueTick(clock));
      while (!loops.loops.empty()) loops.Read(device, clock);
      const bool measuring = runner.state() == SequenceState::Measuring && ws.runState == RunState::Measuring;
      const std::size_t row = runner.currentRow();
      const double last = ws.series.empty() ? -1.0 : ws.series.points().back().t();
      switch (kill.moment) {
        case Moment::FirstTick:
          if (measuring && row == 1 && ws.series.size() == 1) ::raise(SIGKILL);
          break;
        case Moment::MidInjection:
          if (measuring && row == 3 && last >= 1.5) ::raise(SIGKILL);
          break;
        case Moment::ChangerMove:
          if (runner.state() == SequenceState::Moving && row == 3) ::raise(SIGKILL);
          break;
        case Moment::RowWrite:
          // Row 5's file is the next write once its run is under way.
          if (measuring && row == 4 && gWriteToKill == 0) {
            gWriteToKill = 1;
            gStepToKill = WriteStep::WriteData;
            SetWriteStepHook(KillInsideWrite);
          }
          break;
        case Moment::ResultsWrite:
          // The last row's file, calibration.cal, then results.csv.
          if (measuring && row == 6 && gWriteToKill == 0) {
            gWriteToKill = 3;
            gStepToKill = WriteStep::Rename;
            SetWriteStepHook(KillInsideWrite);
          }
          break;
        case Moment::At:
          if (kill.atMs > 0 && clock.NowMs() >= kill.atMs) ::raise(SIGKILL);
          break;
      }
      w.Poll();
    }
    return true;
  });
  if (resume) {
    controller.OfferRecovery();
    if (!ran) return kNothingOffered;
  } else {
    controller.Command(CM_SEQUENCE);
  }
  return !win.boxes.empty() && win.boxes.back().text.starts_with("The sequence is measured. Its results are in ")
             ? kSequenceMeasured
             : kSequenceCut;
}

// Runs RunProgram in a child; its exit status, or -signal when it was killed.
int InChild(const Trial& t, bool resume, const Kill& kill, const fs::path& log) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(120);
    ::_exit(RunProgram(t, resume, kill, log));
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct Written {
  ino_t inode = 0;
  std::int64_t ns = 0;
  friend bool operator==(const Written&, const Written&) = default;
};

// The rows that have a complete data file, as one write left each.
std::map<std::string, Written> CompleteRows(const Sequence& sequence, const fs::path& folder) {
  std::map<std::string, Written> rows;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const fs::path file = folder / RowFileName(i, sequence[i]);
    struct stat st {};
    if (!ReadDataFile(file) || ::stat(file.c_str(), &st) != 0) continue;
    rows[file.filename().string()] = {st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return rows;
}

std::string Text(const fs::path& file) {
  std::vector<std::uint8_t> bytes;
  return ReadWholeFile(file, bytes, 64 << 20) ? std::string(bytes.begin(), bytes.end()) : "(unreadable)";
}

// One trial: killed at kill, started again, the offer taken, measured to the end.
void KillAndGoOn(const Kill& kill) {
  Trial t;
  const Sequence sequence = LoadSequence(t.work() / "seq.csv").sequence;
  const fs::path killedLog = t.root.path() / "boxes-killed", resumedLog = t.root.path() / "boxes-resumed";
  const int killed = InChild(t, false, kill, killedLog);
  ASSERT_TRUE(killed == -SIGKILL || (kill.moment == Moment::At && killed == kSequenceMeasured)) << killed << "\n"
                                                                                                << Text(killedLog);
  const std::map<std::string, Written> before = CompleteRows(sequence, t.out());
  const SequenceFolder left = ReadSequenceFolder(sequence, t.out());

  const int resumed = InChild(t, true, {}, resumedLog);
  const std::string boxes = Text(resumedLog);
  EXPECT_EQ(boxes.find("used by other program"), std::string::npos) << boxes;
  if (left.state == SequenceFolderState::Finished) {
    // Killed after its results: nothing is left to go on with, and nothing is asked.
    EXPECT_EQ(resumed, kNothingOffered) << boxes;
    EXPECT_EQ(boxes.find("The sequence seq.csv"), std::string::npos) << boxes;
  } else {
    ASSERT_EQ(resumed, kSequenceMeasured) << boxes;
    const std::string offer =
        left.state == SequenceFolderState::ResultsMissing
            ? "The sequence seq.csv ended after its last row, before its results were written. Write them from the "
              "measured rows?"
            : "The sequence seq.csv ended at row " + std::to_string(left.first + 1) + " of 7. Go on from row " +
                  std::to_string(left.first + 1) + "?";
    EXPECT_NE(boxes.find(offer), std::string::npos) << boxes;
  }

  // Every row measured once: what was measured before the kill is untouched.
  const std::map<std::string, Written> after = CompleteRows(sequence, t.out());
  EXPECT_EQ(after.size(), sequence.size());
  for (const auto& [name, written] : before) EXPECT_EQ(after.at(name), written) << name;

  // No file torn.
  for (const auto& entry : fs::directory_iterator(t.out())) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".wvd")) {
      EXPECT_TRUE(ReadDataFile(entry.path())) << name;
    }
  }
  EXPECT_TRUE(LoadSequence(t.out() / kSequenceCopyName));
  EXPECT_TRUE(LoadCalibration(t.out() / kSequenceCalibrationName));

  // The results of an unbroken pass over the same runs, byte for byte.
  Settings settings;
  ASSERT_NE(LoadSettings(t.work(), settings).outcome, LoadOutcome::Failed);
  const SequenceResults results = CalibrateSequence(sequence, t.out(), DefaultSequenceSettings());
  ASSERT_TRUE(results.fit.ok) << results.fit.error;
  std::vector<std::optional<LoadedData>> runs;
  for (std::size_t i = 0; i < sequence.size(); ++i)
    runs.push_back(ReadDataFile(t.out() / RowFileName(i, sequence[i])).data);
  EXPECT_EQ(Text(t.out() / kResultsCsvName), ResultsCsv(results));
  EXPECT_EQ(Text(t.out() / kResultsAnimlName),
            EncodeResultsAnIML(sequence, runs, results, AnimlContext{*ResultsTimeOfRows(sequence, t.out()), {}}));
  EXPECT_EQ(Text(t.out() / kSequenceCalibrationName), EncodeCalibration(results.calibration, t.out()));
  EXPECT_FALSE(fs::exists(t.state() / kRunningSequenceNote));
}

struct MomentCase {
  const char* name;
  Moment moment;
};

class SequenceWindowKill : public ::testing::TestWithParam<MomentCase> {};

TEST_P(SequenceWindowKill, TheNextStartOffersTheSequenceAndItGoesOnToTheEnd) { KillAndGoOn({GetParam().moment, 0}); }

INSTANTIATE_TEST_SUITE_P(
    Moments, SequenceWindowKill,
    ::testing::Values(MomentCase{"FirstTick", Moment::FirstTick}, MomentCase{"MidInjection", Moment::MidInjection},
                      MomentCase{"ChangerMove", Moment::ChangerMove}, MomentCase{"InsideARowsWrite", Moment::RowWrite},
                      MomentCase{"InsideTheResultsWrites", Moment::ResultsWrite}),
    [](const ::testing::TestParamInfo<MomentCase>& moment) { return std::string(moment.param.name); });

// Kills at random moments of the sequence's 25 s on the fake clock: two in every build,
// MARVANE_WINDOW_KILLS of them when that is set.
TEST(SequenceWindowKillAtRandom, EachGoesOnToTheEnd) {
  test::RandomKills("MARVANE_WINDOW_KILLS", 2, 100.0, 25000.0, [](int, double ms) {
    KillAndGoOn({Moment::At, ms});
    return "killed at " + std::to_string(std::lround(ms)) + " ms of the fake clock";
  });
}

}  // namespace
}  // namespace marvane
