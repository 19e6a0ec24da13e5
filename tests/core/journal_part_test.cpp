#include "run_journal/journal_part.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "fake_window.h"
#include "journal_test_support.h"
#include "part_rig.h"
#include "run_journal/journal_link.h"
#include "workspace/commands.h"
#include "workspace/status_texts.h"

namespace marvane {
namespace {

using namespace std::chrono_literals;
using test::JournalFiles;
using test::ReadJournal;
using test::WaitFor;

constexpr std::int64_t kStart = 1700000000123;  // 2023-11-14 22:13:20.123 UTC
std::chrono::system_clock::time_point At(std::int64_t ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

DataPoint Point(int i) { return DataPoint::Make(i, 0.01 * i); }

// Local time is UTC in these tests, so that the start texts are known.
class UtcTime : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
};
const auto* const utc = ::testing::AddGlobalTestEnvironment(new UtcTime);

class JournalPartTest : public ::testing::Test {
 protected:
  JournalPartTest() : ws(start.path()), ports(win.ports()), part(MakePart()) {}
  std::unique_ptr<JournalPart> MakePart(JournalIo* io = nullptr) {
    return std::make_unique<JournalPart>(ws, ports, ops, StateFolder(), test::QuickOptions(io));
  }
  std::filesystem::path StateFolder() const { return state.path() / "marvane"; }
  MethodRecord RunMethod() const {
    MethodRecord m = DefaultMethodRecord();
    m.timeMaxText.set("2 min");
    m.description[0].set("2023.11.14");
    m.description[1].set("22:13:20");
    return m;
  }
  // A run of points points that ended without the operator's word, as a killed program
  // leaves it.
  std::filesystem::path LeaveJournal(std::int64_t startMs, int points) {
    RunJournal journal({StateFolder(), start.path()}, RunMethod(), startMs, test::QuickOptions());
    for (int i = 0; i < points; ++i) journal.AddPoint(Point(i));
    EXPECT_TRUE(journal.WaitUntilSynced(5s));
    return journal.path();
  }
  // Waits until every retired journal's writer is done.
  void Settle() {
    EXPECT_TRUE(WaitFor([&] {
      part->Poll();
      return !part->retiring();
    }));
  }
  std::filesystem::path CurrentJournal() {
    std::filesystem::path path;
    EXPECT_TRUE(WaitFor([&] { return !(path = part->currentPath()).empty(); }));
    return path;
  }

  test::TempFolder start;
  test::TempFolder state;
  test::FakeWindow win;
  test::FakeOperations ops;
  Workspace ws;
  WindowPorts ports;
  std::unique_ptr<JournalPart> part;
};

// Points and marks of a run reach its journal in order; what comes after Stop does not.
TEST_F(JournalPartTest, ARunIsWrittenInOrder) {
  part->RunStarted(RunMethod(), At(kStart));
  part->PointAdded(Point(0));
  part->Paused();
  part->Resumed();
  part->PointAdded(Point(1));
  part->Stopped();
  part->PointAdded(Point(2));
  part->Stopped();
  const auto path = CurrentJournal();
  part.reset();  // the program ends without the operator's word: the journal stays

  const JournalContents read = ReadJournal(path);
  EXPECT_EQ(read.header.startMs, kStart);
  EXPECT_EQ(read.header.method, RunMethod());
  EXPECT_EQ(read.header.startFolder, StartFolderText(start.path()));
  EXPECT_EQ(read.points, (std::vector<DataPoint>{Point(0), Point(1)}));
  ASSERT_EQ(read.marks.size(), 3u);
  EXPECT_EQ(read.marks[0].kind, JournalRecordKind::Paused);
  EXPECT_EQ(read.marks[1].kind, JournalRecordKind::Resumed);
  EXPECT_EQ(read.marks[2].kind, JournalRecordKind::Stopped);
  EXPECT_EQ(read.marks[2].pointsBefore, 2u);
  EXPECT_LE(read.marks[0].timeMs, read.marks[2].timeMs);
}

// Which events retire the journal: a save after the run has stopped, the operator's word
// to let the data go, and a new run; a save during a run (measuring or paused) and a
// stop alone keep it.
TEST_F(JournalPartTest, WhatRetiresTheJournal) {
  enum Step { Pause, Stop, Save, Discard };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool retired;
  };
  const Case cases[] = {
      {"a save during the run", {Save}, false},
      {"a save while paused", {Pause, Save}, false},
      {"a stop alone", {Stop}, false},
      {"a save after the stop", {Stop, Save}, true},
      {"a save during the run, then the stop", {Save, Stop}, false},
      {"the data let go during the run", {Discard}, true},
      {"the data let go after the stop", {Stop, Discard}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    part->RunStarted(RunMethod(), At(kStart));
    part->PointAdded(Point(0));
    const auto path = CurrentJournal();
    for (const Step step : c.steps) {
      switch (step) {
        case Pause:
          part->Paused();
          break;
        case Stop:
          part->Stopped();
          break;
        case Save:
          part->DataSaved();
          break;
        case Discard:
          part->DataDiscarded();
          break;
      }
    }
    Settle();
    EXPECT_EQ(std::filesystem::exists(path), !c.retired);
    if (!c.retired) {
      // The next run follows the unsaved-data question: it retires this journal.
      part->RunStarted(RunMethod(), At(kStart + 1));
      Settle();
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    part->DataDiscarded();
    Settle();
    EXPECT_TRUE(JournalFiles(StateFolder()).empty());
  }
}

// A journal that cannot be written is told once, in a box and in text 902; the run goes
// on.
TEST_F(JournalPartTest, AJournalThatCannotBeWrittenIsToldOnce) {
  struct Case {
    int err;
    const char* status;
  };
  for (const Case c : {Case{ENOSPC, "Disk full"}, Case{EIO, "No journal"}}) {
    SCOPED_TRACE(c.status);
    win.boxes.clear();
    win.texts.clear();
    test::ScriptedIo io;
    io.writeError = c.err;
    part = MakePart(&io);
    part->RunStarted(RunMethod(), At(kStart));
    part->PointAdded(Point(0));
    ASSERT_TRUE(WaitFor([&] {
      part->Poll();
      return !win.boxes.empty();
    }));
    for (int i = 1; i < 10; ++i) {
      part->PointAdded(Point(i));
      part->Poll();
    }
    ASSERT_EQ(win.boxes.size(), 1u);
    const std::string rest = " The run goes on; its points are kept in memory only. Save them when the run is over.";
    const std::string expected =
        c.err == ENOSPC
            ? "Cannot write. Full disk. The journal of this run is not kept in " + StateFolder().string() + "." + rest
            : "The journal of this run cannot be written (" + StateFolder().string() + ": Input/output error)." + rest;
    EXPECT_EQ(win.boxes[0].text, expected);
    EXPECT_EQ(win.boxes[0].caption, "Marvane");
    EXPECT_EQ(win.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(win.texts[ST_JOURNAL], c.status);
    // The disk takes the journal again: the status goes, the box does not come again.
    io.writeError = 0;
    EXPECT_TRUE(WaitFor([&] {
      part->Poll();
      return win.texts[ST_JOURNAL].empty();
    }));
    EXPECT_EQ(win.boxes.size(), 1u);
    part->DataDiscarded();
    part.reset();
  }
}

// The failure's box opens at the end of a tick, never inside one: the ticks its event
// loop runs come after a whole tick, and nothing of an interrupted one is drawn later.
TEST(JournalInARun, TheFailureBoxOpensBetweenTwoTicks) {
  test::TempFolder state;
  test::PartRig rig;
  test::ScriptedIo io;
  io.writeError = ENOSPC;
  JournalPart part(rig.ws, rig.ports, rig.ops, state.path() / "marvane", test::QuickOptions(&io));
  JournalLink link(part);
  rig.run.SetListener(&link);
  rig.ws.graph.SetClientSize(900, 600);
  rig.run.SetUp();
  const auto tick = [&] {
    rig.clock.SleepFor(1000);
    rig.run.OnTimer(rig.win.DueTick(rig.clock));
    rig.loops.Deliver(0.1, 1);
  };
  std::vector<std::string> countsAtTheBox;
  int surfaceAtTheBox = -1;
  rig.win.whileBoxOpen = [&] {
    countsAtTheBox.push_back(rig.win.texts[ST_COUNT]);
    surfaceAtTheBox = rig.win.surfaceShown;
    tick();  // the box's event loop runs the next tick
  };
  rig.ops.Command(CM_RUN);
  for (int i = 0; i < 200 && rig.win.boxes.empty(); ++i) {
    tick();
    std::this_thread::sleep_for(5ms);  // the writer's rounds
  }
  ASSERT_EQ(rig.win.boxes.size(), 1u);
  ASSERT_EQ(countsAtTheBox.size(), 1u);
  // The tick that opened the box had recorded, counted and drawn its point; the nested
  // tick's point is the last thing drawn.
  EXPECT_EQ(countsAtTheBox[0], std::to_string(rig.ws.series.size() - 1));
  EXPECT_EQ(rig.win.surfaceShown, surfaceAtTheBox + 1);
  EXPECT_EQ(rig.win.texts[ST_COUNT], std::to_string(rig.ws.series.size()));
  const auto& points = rig.ws.series.points();
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].t(), points[i].t());
  rig.run.SetListener(nullptr);
  part.DataDiscarded();
}

TEST_F(JournalPartTest, YesRecoversThePointsAndTheMethod) {
  const auto path = LeaveJournal(kStart, 3);
  win.boxAnswers = {IDYES};
  EXPECT_TRUE(part->OfferRecovery(ws, ports));
  ASSERT_EQ(win.boxes.size(), 1u);
  EXPECT_EQ(win.boxes[0].text,
            "A measurement that was not saved was found (started 2023.11.14 22:13:20, 3 points). Recover it?");
  EXPECT_EQ(win.boxes[0].caption, "Marvane");
  EXPECT_EQ(win.boxes[0].style, MB_YESNO | MB_ICONQUESTION);  // Yes is the default button

  EXPECT_EQ(ws.series.points(), (std::vector<DataPoint>{Point(0), Point(1), Point(2)}));
  EXPECT_EQ(ws.series.capacity(), PointCapacity);
  EXPECT_EQ(ws.method(), RunMethod());
  EXPECT_EQ(ws.settings.currentSlot(), RunMethod());
  EXPECT_EQ(ws.timeAxis.maxValue, 120.0);  // "2 min", rebuilt from the recovered method
  EXPECT_TRUE(ws.document.dataModified);
  EXPECT_TRUE(ws.document.untitled);
  EXPECT_EQ(ws.document.fileName, "");
  EXPECT_EQ(win.caption, "Marvane - [recovered]");
  EXPECT_EQ(ops.repaints, 1);
  EXPECT_EQ(ws.runState, RunState::Idle);

  // The journal stays, locked, until the recovered data is saved.
  JournalLock other;
  FileResult failure;
  EXPECT_EQ(JournalLock::TryLock(path, other, failure), JournalLock::Outcome::HeldByAnother);
  part->DataSaved();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Recovered data that is not saved before the program ends is offered again.
TEST_F(JournalPartTest, RecoveredDataNotSavedIsOfferedAgain) {
  LeaveJournal(kStart, 2);
  win.boxAnswers = {IDYES};
  ASSERT_TRUE(part->OfferRecovery(ws, ports));
  part = MakePart();
  win.boxAnswers = {IDNO, IDNO};
  EXPECT_FALSE(part->OfferRecovery(ws, ports));
  EXPECT_EQ(win.boxes.size(), 3u);
  EXPECT_EQ(win.boxes[1].text, win.boxes[0].text);
}

// No asks whether to delete (No the default); No again keeps the journal, free for the
// next start; Yes deletes it. Nothing is loaded either way.
TEST_F(JournalPartTest, NoAsksWhetherToDelete) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    win.boxes.clear();
    const auto path = LeaveJournal(kStart, 4);
    win.boxAnswers = {IDNO, remove ? IDYES : IDNO};
    EXPECT_FALSE(part->OfferRecovery(ws, ports));
    ASSERT_EQ(win.boxes.size(), 2u);
    EXPECT_EQ(win.boxes[1].text, "Delete the measurement that was not saved (started 2023.11.14 22:13:20, 4 points)?");
    EXPECT_EQ(win.boxes[1].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(std::filesystem::exists(path), !remove);
    EXPECT_TRUE(ws.series.empty());
    EXPECT_FALSE(ws.document.dataModified);
    EXPECT_EQ(win.caption, "Marvane");
    if (!remove) {
      JournalLock other;
      FileResult failure;
      EXPECT_EQ(JournalLock::TryLock(path, other, failure), JournalLock::Outcome::Locked);
      EXPECT_TRUE(other.Remove());
    }
  }
}

// Older journals are offered one after the other, newest first, until one is recovered.
TEST_F(JournalPartTest, OlderJournalsAreOfferedInTurn) {
  LeaveJournal(kStart - 3600000, 1);  // an hour before
  LeaveJournal(kStart - 60000, 2);    // a minute before
  const auto newest = LeaveJournal(kStart, 3);
  win.boxAnswers = {IDNO, IDNO, IDYES};
  EXPECT_TRUE(part->OfferRecovery(ws, ports));
  ASSERT_EQ(win.boxes.size(), 3u);
  EXPECT_EQ(win.boxes[0].text,
            "A measurement that was not saved was found (started 2023.11.14 22:13:20, 3 points). Recover it?");
  EXPECT_EQ(win.boxes[2].text,
            "A measurement that was not saved was found (started 2023.11.14 22:12:20, 2 points). Recover it?");
  EXPECT_EQ(ws.series.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(newest));
  EXPECT_EQ(JournalFiles(StateFolder()).size(), 3u);  // the oldest was not asked about
}

// A damaged tail is cut at the last whole record; a damaged header is set aside with a
// message and not offered.
TEST_F(JournalPartTest, DamagedJournals) {
  const auto cut = LeaveJournal(kStart, 5);
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 3);
  const auto damaged = LeaveJournal(kStart + 1000, 1);
  std::vector<std::uint8_t> bytes = test::ReadAll(damaged);
  bytes[100] ^= 0x20;
  test::WriteAll(damaged, bytes);

  win.boxAnswers = {IDOK, IDYES};
  EXPECT_TRUE(part->OfferRecovery(ws, ports));
  ASSERT_EQ(win.boxes.size(), 2u);
  EXPECT_EQ(win.boxes[0].text, "A damaged measurement journal was set aside as " + damaged.string() +
                                   ".set-aside (its header is damaged).");
  EXPECT_EQ(win.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
  EXPECT_EQ(win.boxes[1].text,
            "A measurement that was not saved was found (started 2023.11.14 22:13:20, 4 points). Recover it?");
  EXPECT_EQ(ws.series.points(), (std::vector<DataPoint>{Point(0), Point(1), Point(2), Point(3)}));
  EXPECT_EQ(test::ReadAll(damaged.string() + ".set-aside"), bytes);
}

TEST_F(JournalPartTest, NothingToOffer) {
  EXPECT_FALSE(part->OfferRecovery(ws, ports));
  EXPECT_TRUE(win.boxes.empty());
  EXPECT_EQ(ops.repaints, 0);
}

}  // namespace
}  // namespace marvane
