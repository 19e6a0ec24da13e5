// The sample changer in a sequence, on a changer the test moves: the time left counts the
// moves still to come at the mean of those measured so far; a changer that has not
// arrived after the wait asks the operator (OK measures the row, Cancel aborts), and with
// nobody to ask ends the sequence. And the window's Close: No to saving drops the edits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <optional>

#include "common/sha256.h"
#include "fake_audit_trail.h"
#include "fast_line.h"
#include "part_rig.h"
#include "sequence_window/sequence_window_logic.h"
#include "sequences/sequence_runner.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

// The fast method on a recording device whose changer arrives after the times in
// moveSeconds, one a move (never, past the list's end).
struct ChangerRig {
  ChangerRig() {
    test::UseFastMethod(rig.ws.settings);
    Rebuild(rig.ws);
    rig.device.clock = &rig.clock;  // each reading takes its millisecond
    rig.device.onWrite = [this](std::uint16_t module, std::uint8_t) {
      if (module != SampleChangerModule) return;
      sent = true;
      arriveMs.reset();
      if (!moveSeconds.empty()) {
        arriveMs = rig.clock.NowMs() + moveSeconds.front() * 1000.0;
        moveSeconds.pop_front();
      }
      Answer();
    };
  }
  // In place (ready) once the move's time has passed; before the first move, in place.
  void Answer() {
    const bool there = arriveMs ? rig.clock.NowMs() >= *arriveMs : !sent;
    rig.device.queryAnswers[SampleChangerModule] = there ? kReadyAnswer : 0.0;
  }
  // The clock goes on in steps of 0.1 s for seconds, the runner polled, until done says so.
  // While the timer runs a step goes to its next deadline, and the tick runs.
  void RunFor(
      double seconds, const std::function<bool()>& done = [] { return false; }) {
    for (int step = 0; step < std::lround(seconds * 10) && !done(); ++step) {
      const double now = rig.clock.NowMs();
      rig.clock.Set(rig.win.timerMs > 0 ? rig.win.NextDeadline(now) : now + 100.0);
      Answer();
      if (rig.win.timerMs > 0) rig.run.OnTimer(rig.win.DueTick(rig.clock));
      while (!rig.loops.loops.empty()) rig.loops.Read(rig.device, rig.clock);
      runner.Poll();
    }
  }
  bool Measuring() const { return rig.ws.runState == RunState::Measuring; }

  test::TempFolder out;
  test::PartRig rig;
  SequenceRunner runner{rig.ws, rig.ports, rig.ops, rig.device, rig.clock};
  std::deque<double> moveSeconds;
  std::optional<double> arriveMs;
  bool sent = false;  // the changer was sent at least once
};

// How the sequence ended, once it has.
struct EndListener : SequenceListener {
  void RowStarted(std::size_t) override {}
  void RowSaved(std::size_t, const std::filesystem::path&) override {}
  void StatusChanged() override {}
  void Finished(SequenceEnd e, const std::string& message) override {
    end = e;
    ended = message;
  }
  std::optional<SequenceEnd> end;
  std::optional<std::string> ended;
};

// Three rows of one 4 s injection each.
const Sequence kThreeRows{{SequenceRole::Standard, "A", 1e-5, 1, 1},
                          {SequenceRole::Standard, "B", 1e-4, 1, 2},
                          {SequenceRole::Sample, "S", std::nullopt, 1, 3}};

// The three rows measured to their end, the changer taking half a second a move.
void MeasureThreeRows(ChangerRig& c) {
  c.moveSeconds = {0.5, 0.5, 0.5};
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), 0, {}));
  c.RunFor(60, [&] { return !c.runner.active(); });
  ASSERT_FALSE(c.runner.active());
}

TEST(SequenceChanger, TheTimeLeftCountsTheMovesStillToComeAtTheMeanOfThoseMeasured) {
  ChangerRig c;
  c.moveSeconds = {2.0, 4.0, 1.0};
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), 0, {}));
  // No move has ended yet: the injections alone.
  EXPECT_EQ(c.runner.MoveSeconds(), std::nullopt);
  EXPECT_DOUBLE_EQ(c.runner.SecondsLeft(), 12.0);
  c.RunFor(5, [&] { return c.Measuring(); });
  ASSERT_TRUE(c.Measuring());
  ASSERT_TRUE(c.runner.MoveSeconds());
  EXPECT_NEAR(*c.runner.MoveSeconds(), 2.0, 1e-6);
  // Three rows of 4 s and two moves of 2 s to come.
  EXPECT_NEAR(c.runner.SecondsLeft(), 16.0, 0.01);
  EXPECT_EQ(c.runner.StatusText(), "Row 1 of 3, 0:16 left");
  c.RunFor(10, [&] { return c.runner.currentRow() == 1; });
  ASSERT_EQ(c.runner.state(), SequenceState::Moving);
  c.RunFor(1);
  // Row 2's move under way for 1 s of its expected 2 s, and row 3's to come.
  EXPECT_NEAR(c.runner.SecondsLeft(), 8.0 + 1.0 + 2.0, 0.01);
  c.RunFor(5, [&] { return c.Measuring(); });
  ASSERT_TRUE(c.Measuring());
  // The mean of 2 s and 4 s for row 3's move.
  ASSERT_TRUE(c.runner.MoveSeconds());
  EXPECT_NEAR(*c.runner.MoveSeconds(), 3.0, 1e-6);
  EXPECT_NEAR(c.runner.SecondsLeft(), 8.0 + 3.0, 0.01);
  c.RunFor(20, [&] { return !c.runner.active(); });
  EXPECT_FALSE(c.runner.active());
}

TEST(SequenceChanger, WithoutAChangerNoMoveIsCounted) {
  ChangerRig c;
  c.rig.device.onWrite = nullptr;
  c.rig.device.queryAnswers[SampleChangerModule] = 0.0;  // no changer
  c.rig.win.boxAnswers = {IDOK};
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), 0, {}));
  ASSERT_TRUE(c.Measuring());
  EXPECT_EQ(c.runner.MoveSeconds(), std::nullopt);
  EXPECT_DOUBLE_EQ(c.runner.SecondsLeft(), 12.0);
}

TEST(SequenceChanger, AChangerThatDoesNotArriveAsksTheOperatorAfterTheWait) {
  struct Case {
    int answer;
    SequenceState state;
    const char* ended;  // the end's message, when it ended
  };
  for (const Case& k : {Case{IDOK, SequenceState::Measuring, nullptr},
                        Case{IDCANCEL, SequenceState::Idle, "The sequence was aborted at row 1 of 3."}}) {
    ChangerRig c;  // the changer never arrives
    EndListener listener;
    c.runner.SetListener(&listener);
    c.rig.win.boxAnswers = {k.answer};
    ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), 0, {}));
    c.RunFor(kChangerWaitMs / 1000.0 - 0.1);
    EXPECT_TRUE(c.rig.win.boxes.empty());
    EXPECT_EQ(c.runner.state(), SequenceState::Moving);
    c.RunFor(0.2);
    ASSERT_EQ(c.rig.win.boxes.size(), 1u);
    EXPECT_EQ(c.rig.win.boxes[0].text,
              "The sample changer has not reached position 1. Put A in place by hand, then OK; Cancel aborts the "
              "sequence.");
    EXPECT_EQ(c.rig.win.boxes[0].caption, "Sequence");
    EXPECT_EQ(c.rig.win.boxes[0].style & MB_BUTTONS, MB_OKCANCEL);
    EXPECT_EQ(c.runner.state(), k.state) << k.answer;
    EXPECT_EQ(c.Measuring(), k.answer == IDOK);
    EXPECT_EQ(listener.ended, k.ended ? std::optional<std::string>(k.ended) : std::nullopt);
    c.RunFor(1);
    EXPECT_EQ(c.rig.win.boxes.size(), 1u);  // asked once
  }
}

TEST(SequenceChanger, WithNobodyToAskAChangerThatDoesNotArriveEndsTheSequence) {
  ChangerRig c;
  c.runner.SetOperatorPresent(false);
  EndListener listener;
  c.runner.SetListener(&listener);
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), 0, {}));
  c.RunFor(kChangerWaitMs / 1000.0 + 0.1);
  EXPECT_FALSE(c.runner.active());
  EXPECT_EQ(listener.end, SequenceEnd::Failed);
  EXPECT_EQ(listener.ended, "The sample changer did not reach position 1 within 120 s (row 1 of 3).");
  EXPECT_TRUE(c.rig.win.boxes.empty());
}

// Close with edits answered No: the table goes back to its file (or to empty), and the
// next close asks nothing.
TEST(SequenceWindowClose, NoDropsTheEdits) {
  for (const bool saved : {false, true}) {
    test::TempFolder folder;
    test::PartRig rig(folder.path());
    SequenceWindow window(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, folder.path() / "state");
    window.Add(std::string::npos);
    if (saved) {
      rig.win.fileChoices.push_back(FileChoice{folder.path() / "river.csv", 1});
      ASSERT_TRUE(window.Save());
    }
    window.Add(0);
    window.SetCell(0, 1, "Edited");
    ASSERT_TRUE(window.modified());
    rig.win.boxAnswers = {IDNO};
    EXPECT_TRUE(window.CanClose());
    ASSERT_EQ(rig.win.boxes.size(), 1u);
    EXPECT_FALSE(window.modified()) << saved;
    const std::vector<std::string> names(saved ? 1 : 0, "Sample 1");  // as saved, or none
    std::vector<std::string> shown;
    for (const SequenceRow& row : window.rows()) shown.push_back(row.name);
    EXPECT_EQ(shown, names);
    EXPECT_EQ(window.caption(), saved ? "Sequence - river.csv" : "Sequence - Untitled");
    EXPECT_TRUE(window.CanClose());  // Exit asks no more
    EXPECT_EQ(rig.win.boxes.size(), 1u);
  }
}

// The note of a running sequence and the state folder it lies in are the user's alone,
// also where the sequence window is the first to make the folder, and where an earlier
// version left it open to others.
TEST(SequenceWindowNote, TheRunningSequencesNoteIsTheUsersAlone) {
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there ? "a state folder open to others" : "no state folder yet");
    test::TempFolder folder;
    test::PartRig rig(folder.path());
    const std::filesystem::path state = folder.path() / "state";
    if (there) {
      std::filesystem::create_directory(state);
      ASSERT_EQ(::chmod(state.c_str(), 0755), 0);
    }
    SequenceWindow window(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, state);
    window.Add(std::string::npos);
    rig.win.fileChoices.push_back(FileChoice{folder.path() / "river.csv", 1});
    rig.device.queryAnswers[SampleChangerModule] = 0.0;  // no changer: the operator is asked
    rig.win.boxAnswers = {IDOK};
    const mode_t saved = ::umask(022);
    window.Run();
    ::umask(saved);
    ASSERT_TRUE(window.runner().active());
    namespace fs = std::filesystem;
    const auto mode = [](const fs::path& path) { return static_cast<unsigned>(fs::status(path).permissions()); };
    EXPECT_EQ(mode(state), 0700u) << std::oct << mode(state);
    EXPECT_EQ(mode(state / kRunningSequenceNote), 0600u) << std::oct << mode(state / kRunningSequenceNote);
    EXPECT_EQ(test::ReadText(state / kRunningSequenceNote), (folder.path() / "river.csv").string());
    window.Abort();
    EXPECT_FALSE(fs::exists(state / kRunningSequenceNote));
  }
}

// A state folder that cannot be made is told, and the sequence runs on.
TEST(SequenceWindowNote, AStateFolderThatCannotBeMadeIsTold) {
  test::TempFolder folder;
  test::PartRig rig(folder.path());
  const std::filesystem::path state = folder.path() / "state";
  std::ofstream(state) << "not a folder";
  SequenceWindow window(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, state);
  window.Add(std::string::npos);
  rig.win.fileChoices.push_back(FileChoice{folder.path() / "river.csv", 1});
  rig.device.queryAnswers[SampleChangerModule] = 0.0;  // no changer: the operator is asked
  rig.win.boxAnswers = {IDOK, IDOK};
  window.Run();
  EXPECT_TRUE(window.runner().active());
  ASSERT_FALSE(rig.win.boxes.empty());
  EXPECT_EQ(rig.win.boxes.back().text, "The sequence runs, but Cannot make the state folder " + state.string() +
                                           ": it is not a folder: should the program not survive, it is not offered "
                                           "at the next start (its folder keeps every measured row).");
  window.Abort();
}

// A sequence measured to its last row records its course in the audit trail: its start, each
// row's run and data file (with the file's SHA-256), its result files; results.animl
// carries what came before it, a data file's digest as a Diff of its row's Sample.
TEST(SequenceAudit, TheSequencesCourseIsRecordedAndCarriedInItsResults) {
  ChangerRig c;
  test::FakeAuditTrail audit;
  c.runner.SetAuditTrail(&audit);
  ASSERT_NO_FATAL_FAILURE(MeasureThreeRows(c));
  std::vector<std::tuple<AuditAction, AuditObject, std::string>> seen;
  for (const AuditEntry& e : audit.entries)
    seen.emplace_back(e.action, e.object, std::filesystem::path(e.file).filename().string());
  const std::string folder = c.out.path().filename().string();
  std::vector<std::tuple<AuditAction, AuditObject, std::string>> expected = {
      {AuditAction::Started, AuditObject::SequenceTable, folder}};
  for (std::size_t i = 0; i < kThreeRows.size(); ++i) {
    expected.emplace_back(AuditAction::Started, AuditObject::Run, RowFileName(i, kThreeRows[i]));
    expected.emplace_back(AuditAction::Created, AuditObject::File, RowFileName(i, kThreeRows[i]));
  }
  for (const char* file : {"results.csv", "results.animl"})
    expected.emplace_back(AuditAction::Created, AuditObject::File, file);
  // Two standards make no calibration: the sequence ends as failed, which is recorded too.
  expected.emplace_back(AuditAction::Aborted, AuditObject::SequenceTable, folder);
  std::erase_if(seen, [](const auto& t) { return std::get<2>(t) == "calibration.cal"; });  // with a fit only
  EXPECT_EQ(seen, expected);
  std::string digest;
  ASSERT_TRUE(Sha256OfFile(c.out.path() / RowFileName(1, kThreeRows[1]), digest));
  EXPECT_EQ(audit.entries[4].newValue, "SHA-256 " + digest);
  EXPECT_EQ(audit.entries[4].item, "data file of row 2 of 3");
  const std::string animl = test::ReadText(c.out.path() / "results.animl");
  std::size_t carried = 0;
  for (std::size_t at = animl.find("<AuditTrailEntry>"); at != std::string::npos;
       at = animl.find("<AuditTrailEntry>", at + 1))
    ++carried;
  EXPECT_EQ(carried, audit.entries.size() - 2);  // all but its own and the end after it
  EXPECT_NE(animl.find("<Diff scope=\"element\" changedItem=\"S02\"><OldValue></OldValue><NewValue>SHA-256 " + digest),
            std::string::npos);
}

// A sequence aborted in a row records the abort, where it stood.
TEST(SequenceAudit, AnAbortIsRecorded) {
  ChangerRig c;
  test::FakeAuditTrail audit;
  c.runner.SetAuditTrail(&audit);
  c.moveSeconds = {0.5};
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), 0, {}));
  c.RunFor(5, [&] { return c.Measuring(); });
  ASSERT_TRUE(c.Measuring());
  c.RunFor(1);
  c.runner.Abort();
  const std::vector<AuditEntry> aborted = audit.Of(AuditAction::Aborted);
  ASSERT_EQ(aborted.size(), 1u);
  EXPECT_EQ(aborted[0].object, AuditObject::SequenceTable);
  EXPECT_EQ(aborted[0].item.rfind("at row 1 of 3: ", 0), 0u) << aborted[0].item;
  // The row's points cut short are kept, and recorded as such.
  EXPECT_EQ(audit.entries[audit.entries.size() - 2].item, "points of row 1 of 3, cut short");
}

// Results written again over signed ones: the signed document goes aside as its version,
// byte for byte, which is recorded; the new results are the next version, unsigned.
TEST(SequenceAudit, SignedResultsAreKeptAsTheirVersionWhenTheResultsAreWrittenAgain) {
  namespace fs = std::filesystem;
  ChangerRig c;
  test::FakeAuditTrail audit;
  c.runner.SetAuditTrail(&audit);
  ASSERT_NO_FATAL_FAILURE(MeasureThreeRows(c));
  const fs::path document = c.out.path() / "results.animl";
  std::string signedText = test::ReadText(document);
  signedText.insert(signedText.rfind("</AnIML>"), "<SignatureSet><Signature Id=\"signature-1\"/></SignatureSet>");
  std::ofstream(document, std::ios::binary) << signedText;

  audit.entries.clear();
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), kThreeRows.size(), {}));  // the results alone, again
  EXPECT_TRUE(c.runner.resultsWritten());
  EXPECT_EQ(test::ReadText(c.out.path() / "results.v1.animl"), signedText);
  const std::string again = test::ReadText(document);
  EXPECT_EQ(again.find("<SignatureSet"), std::string::npos);
  ASSERT_GE(audit.entries.size(), 2u);
  const AuditEntry& keptEntry = audit.entries[1];  // after the start
  EXPECT_EQ(keptEntry.action, AuditAction::Created);
  EXPECT_EQ(keptEntry.file, (c.out.path() / "results.v1.animl").string());
  EXPECT_EQ(keptEntry.item, "signed results version 1, kept before results version 2 is written");
  std::string digest;
  ASSERT_TRUE(Sha256OfFile(c.out.path() / "results.v1.animl", digest));
  EXPECT_EQ(keptEntry.newValue, "SHA-256 " + digest);
  // The new results carry the keeping in their own audit trail.
  EXPECT_NE(again.find("signed results version 1, kept before results version 2 is written"), std::string::npos);

  // Unsigned results written again replace their own file: no version is kept.
  ASSERT_TRUE(c.runner.Start(kThreeRows, c.out.path(), kThreeRows.size(), {}));
  EXPECT_FALSE(fs::exists(c.out.path() / "results.v2.animl"));
}

// Results that cannot be told signed or not are not written over, nor is any result file.
TEST(SequenceAudit, ResultsThatCannotBeReadAreNotWrittenOver) {
  namespace fs = std::filesystem;
  ChangerRig c;
  EndListener listener;
  c.runner.SetListener(&listener);
  const fs::path folder = c.out.path();
  ASSERT_NO_FATAL_FAILURE(MeasureThreeRows(c));
  const std::string csv = test::ReadText(folder / "results.csv");
  fs::remove(folder / "results.animl");
  fs::create_symlink("results.animl", folder / "results.animl");  // a link to itself: it cannot be read
  std::ofstream(folder / "results.csv", std::ios::binary | std::ios::app) << "# edited\r\n";
  ASSERT_TRUE(c.runner.Start(kThreeRows, folder, kThreeRows.size(), {}));
  EXPECT_FALSE(c.runner.resultsWritten());
  EXPECT_EQ(listener.end, SequenceEnd::Failed);
  ASSERT_TRUE(listener.ended);
  EXPECT_NE(listener.ended->find("is not replaced"), std::string::npos) << *listener.ended;
  EXPECT_NE(listener.ended->find("The results are not written."), std::string::npos) << *listener.ended;
  EXPECT_EQ(test::ReadText(folder / "results.csv"), csv + "# edited\r\n");
}

// The table's edits and its saves are recorded with their old and new values.
TEST(SequenceAudit, TheTablesEditsAreRecorded) {
  test::TempFolder folder;
  test::PartRig rig(folder.path());
  test::FakeAuditTrail audit;
  SequenceWindow window(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, folder.path() / "state");
  window.SetAuditTrail(&audit);
  window.Add(std::string::npos);
  window.Add(0);
  ASSERT_TRUE(window.SetCell(1, kNameColumn, "River-7"));
  EXPECT_FALSE(window.SetCell(1, kInjectionsColumn, "many"));  // refused: nothing recorded
  ASSERT_TRUE(window.MoveUp(1));
  window.Remove(0);
  rig.win.fileChoices.push_back(FileChoice{folder.path() / "river.csv", 1});
  ASSERT_TRUE(window.SaveAs());
  std::vector<std::tuple<AuditAction, std::string, std::string, std::string>> seen;
  for (const AuditEntry& e : audit.entries)
    seen.emplace_back(e.action, e.item, e.oldValue.value_or("-"), e.newValue.value_or("-"));
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(std::get<0>(seen[0]), AuditAction::Created);
  EXPECT_EQ(std::get<1>(seen[0]), "row 1");
  EXPECT_EQ(std::get<2>(seen[0]), "-");
  EXPECT_NE(std::get<3>(seen[0]).find("Sample 1"), std::string::npos) << std::get<3>(seen[0]);
  EXPECT_EQ(std::get<1>(seen[1]), "row 2");
  EXPECT_EQ(seen[2], std::make_tuple(AuditAction::Modified, std::string("row 2 name"), std::string("Sample 1"),
                                     std::string("River-7")));
  EXPECT_EQ(std::get<0>(seen[3]), AuditAction::Modified);
  EXPECT_EQ(std::get<1>(seen[3]), "row 2 moved up");
  EXPECT_EQ(std::get<0>(seen[4]), AuditAction::Deleted);
  EXPECT_EQ(std::get<1>(seen[4]), "row 1");
  EXPECT_NE(std::get<2>(seen[4]).find("River-7"), std::string::npos);  // the row moved up went
  EXPECT_EQ(std::get<0>(seen[5]), AuditAction::Created);
  EXPECT_EQ(audit.entries[5].object, AuditObject::File);
  EXPECT_EQ(audit.entries[5].file, (folder.path() / "river.csv").string());
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(audit.entries[i].object, AuditObject::SequenceTable);
  EXPECT_EQ(audit.entries[0].file, "");  // untitled then
}

}  // namespace
}  // namespace marvane
