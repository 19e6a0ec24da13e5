// Where a sequence goes on: what a folder holds for a sequence (ReadSequenceFolder), and
// the window's paths over it, Run and the offer at start-up, as the tool's are tested in
// sequence_tool_test: a folder of another sequence or of runs without a copy is refused,
// a sequence partly measured goes on from its first row without a complete data file,
// and one whose rows are all measured but whose results are missing offers them.

#include "sequence/sequence_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "data/data_file.h"
#include "journal/journal_files.h"
#include "journal/run_journal.h"
#include "part_rig.h"
#include "sequence/sequence_journals.h"
#include "sequence/sequence_results.h"
#include "sequence_window/sequence_window_logic.h"
#include "test_support.h"
#include "tool_test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

const Sequence kRows{{SequenceRole::Standard, "A", 1e-5, 1, 1},
                     {SequenceRole::Standard, "B", 1e-4, 1, 2},
                     {SequenceRole::Sample, "S", std::nullopt, 1, 3}};
const Sequence kOther{{SequenceRole::Sample, "Other", std::nullopt, 1, 1}};

void WriteRun(const fs::path& file) {
  PointSeries series;
  series.Reset({DataPoint::Make(0.1, 0.01), DataPoint::Make(0.2, 0.02)}, PointCapacity, 0);
  ASSERT_TRUE(WriteDataFile(file, series, MethodRecord{}));
}

// Rows 0 .. count-1 of kRows measured in folder.
void Measure(const fs::path& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) WriteRun(folder / RowFileName(i, kRows[i]));
}

void WriteResults(const fs::path& folder) {
  std::ofstream(folder / kResultsCsvName) << "results";
  std::ofstream(folder / kResultsAnimlName) << "<AnIML/>";
}

// Makes the file look written seconds after now.
void Later(const fs::path& file, int seconds) {
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

struct FolderCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  SequenceFolderState state;
  std::size_t first;
  const char* run;  // the run a refusal names
};

const std::vector<FolderCase>& FolderCases() {
  static const std::vector<FolderCase> cases{
      {"nothing there", [](const fs::path&) {}, SequenceFolderState::New, 0, ""},
      {"a copy of another sequence, no runs",
       [](const fs::path& f) { ASSERT_TRUE(SaveSequence(f / "sequence.csv", kOther)); }, SequenceFolderState::New, 0,
       ""},
      {"files that are not runs",
       [](const fs::path& f) {
         for (const char* name : {"notes.wvd", "1-A.wvd", "01-.wvd", "01-A.txt", "xx-A.wvd"})
           std::ofstream(f / name) << "x";
         fs::create_directory(f / "02-B.wvd");
       },
       SequenceFolderState::New, 0, ""},
      {"its copy, nothing measured", [](const fs::path& f) { ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows)); },
       SequenceFolderState::Started, 0, ""},
      {"rows 1 and 2 measured, row 3 cut short",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows));
         Measure(f, 2);
         WriteRun(f / InterruptedRowFileName(2, kRows[2]));
       },
       SequenceFolderState::Started, 2, "01-A.wvd"},
      {"row 1 damaged",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows));
         Measure(f, 3);
         std::ofstream(f / "01-A.wvd") << "torn";
       },
       SequenceFolderState::Started, 0, "01-A.wvd"},
      {"every row measured, no results",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows));
         Measure(f, 3);
       },
       SequenceFolderState::ResultsMissing, 3, "01-A.wvd"},
      {"every row measured, results.csv alone",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows));
         Measure(f, 3);
         std::ofstream(f / kResultsCsvName) << "results";
       },
       SequenceFolderState::ResultsMissing, 3, "01-A.wvd"},
      {"results older than a run",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows));
         Measure(f, 3);
         WriteResults(f);
         Later(f / "02-B.wvd", 5);
       },
       SequenceFolderState::ResultsMissing, 3, "01-A.wvd"},
      {"finished",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kRows));
         Measure(f, 3);
         WriteResults(f);
         Later(f / kResultsCsvName, 5);
         Later(f / kResultsAnimlName, 5);
       },
       SequenceFolderState::Finished, 3, "01-A.wvd"},
      {"runs of another sequence",
       [](const fs::path& f) {
         ASSERT_TRUE(SaveSequence(f / "sequence.csv", kOther));
         Measure(f, 1);
       },
       SequenceFolderState::OtherSequence, 0, "01-A.wvd"},
      {"runs without a copy", [](const fs::path& f) { Measure(f, 2); }, SequenceFolderState::UnknownRuns, 0,
       "01-A.wvd"},
      {"a cut run alone, without a copy", [](const fs::path& f) { WriteRun(f / "03-S.interrupted.wvd"); },
       SequenceFolderState::UnknownRuns, 0, "03-S.interrupted.wvd"},
      {"runs and a damaged copy",
       [](const fs::path& f) {
         std::ofstream(f / "sequence.csv") << "role,name\r\n";
         Measure(f, 1);
       },
       SequenceFolderState::UnknownRuns, 0, "01-A.wvd"},
  };
  return cases;
}

TEST(SequenceFolder, TellsWhetherAFolderIsThisSequencesAndWhereItGoesOn) {
  for (const FolderCase& c : FolderCases()) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    c.make(folder.path());
    const SequenceFolder found = ReadSequenceFolder(kRows, folder.path());
    EXPECT_EQ(found.state, c.state);
    EXPECT_EQ(found.first, c.first);
    EXPECT_EQ(found.run, c.run);
    EXPECT_EQ(found.copyProblem.empty(), std::string(c.name) != "runs and a damaged copy") << found.copyProblem;
  }
  EXPECT_EQ(ReadSequenceFolder(kRows, "/nonexistent/folder").state, SequenceFolderState::New);
}

TEST(SequenceFolder, RowFileNames) {
  for (const char* name : {"01-A.wvd", "07-River, upstream.wvd", "123-Long.wvd", "01-A.interrupted.wvd"})
    EXPECT_TRUE(IsRowFileName(name)) << name;
  for (const char* name : {"1-A.wvd", "01-.wvd", "01A.wvd", "01-A.wv", "A-01.wvd", "-A.wvd", "01-A.wvd.txt", ""})
    EXPECT_FALSE(IsRowFileName(name)) << name;
}

// The sequence window over a recording device, with kRows saved as seq.csv and opened.
struct WindowRig {
  WindowRig() : rig(folder.path()), window(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, state()) {
    EXPECT_TRUE(SaveSequence(file(), kRows));
    fs::create_directories(runs());
  }
  bool Open() {
    rig.win.fileChoices.push_back(FileChoice{file(), 1});
    return window.Open();
  }
  fs::path file() const { return folder.path() / "seq.csv"; }
  fs::path runs() const { return folder.path() / "seq"; }
  fs::path state() const { return folder.path() / "state"; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const test::ShownBox& box : rig.win.boxes) texts.push_back(box.text);
    return texts;
  }

  test::TempFolder folder;
  test::PartRig rig;
  SequenceWindow window;
};

// What the window does after its question: nothing, measure from a row, or write the
// results.
enum class Then { Nothing, MeasureFrom, WriteResults };

struct RunCase {
  const char* folder;  // a FolderCase's name
  const char* asks;    // the first box, its folder written %F; "" when none is asked
  int answer;
  Then then;
  std::size_t row;  // MeasureFrom: the row measured first
};

TEST(SequenceWindowRun, AsksWhatTheFolderCallsForAndRefusesAFolderOfOtherRuns) {
  const std::vector<RunCase> cases{
      {"nothing there", "", 0, Then::MeasureFrom, 0},
      {"its copy, nothing measured", "", 0, Then::MeasureFrom, 0},
      {"rows 1 and 2 measured, row 3 cut short",
       "%F holds rows 1 to 2 of this sequence. Go on from row 3? (No measures every row again.)", IDYES,
       Then::MeasureFrom, 2},
      {"rows 1 and 2 measured, row 3 cut short",
       "%F holds rows 1 to 2 of this sequence. Go on from row 3? (No measures every row again.)", IDNO,
       Then::MeasureFrom, 0},
      {"rows 1 and 2 measured, row 3 cut short",
       "%F holds rows 1 to 2 of this sequence. Go on from row 3? (No measures every row again.)", IDCANCEL,
       Then::Nothing, 0},
      {"every row measured, no results",
       "Every row of this sequence is measured in %F, but its results are missing. Write them from the measured "
       "rows? (No measures every row again.)",
       IDYES, Then::WriteResults, 0},
      {"results older than a run",
       "Every row of this sequence is measured in %F, but its results are missing. Write them from the measured "
       "rows? (No measures every row again.)",
       IDNO, Then::MeasureFrom, 0},
      {"every row measured, no results",
       "Every row of this sequence is measured in %F, but its results are missing. Write them from the measured "
       "rows? (No measures every row again.)",
       IDCANCEL, Then::Nothing, 0},
      {"finished", "Every row of this sequence is measured in %F. Measure it again, writing over those runs?", IDNO,
       Then::Nothing, 0},
      {"finished", "Every row of this sequence is measured in %F. Measure it again, writing over those runs?", IDYES,
       Then::MeasureFrom, 0},
      {"runs of another sequence", "%F holds runs of another sequence. Save this one under another name to measure it.",
       IDOK, Then::Nothing, 0},
      {"runs without a copy",
       "%F holds runs (01-A.wvd) but no sequence.csv that says whose they are. Save this sequence under another name "
       "to measure it.",
       IDOK, Then::Nothing, 0},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + ", answered " + std::to_string(c.answer));
    WindowRig w;
    for (const FolderCase& f : FolderCases())
      if (std::string(f.name) == c.folder) f.make(w.runs());
    ASSERT_TRUE(w.Open());
    const std::string copyBefore = test::ReadText(w.runs() / "sequence.csv");
    w.rig.win.boxAnswers = {c.answer};
    w.window.Run();
    std::string asks = c.asks;
    if (const std::size_t at = asks.find("%F"); at != std::string::npos) asks.replace(at, 2, w.runs().string());
    if (*c.asks) {
      ASSERT_FALSE(w.rig.win.boxes.empty());
      EXPECT_EQ(w.rig.win.boxes[0].text, asks);
    }
    switch (c.then) {
      case Then::Nothing:
        EXPECT_FALSE(w.window.runner().active());
        EXPECT_EQ(w.rig.win.boxes.size(), 1u);
        EXPECT_EQ(test::ReadText(w.runs() / "sequence.csv"), copyBefore);  // nothing written
        EXPECT_FALSE(fs::exists(w.state() / kRunningSequenceNote));
        break;
      case Then::MeasureFrom:
        EXPECT_TRUE(w.window.runner().active());
        EXPECT_EQ(w.window.runner().currentRow(), c.row);
        EXPECT_TRUE(fs::exists(w.state() / kRunningSequenceNote));
        break;
      case Then::WriteResults:
        // Straight to the results, no row measured again.
        EXPECT_FALSE(w.window.runner().active());
        EXPECT_TRUE(w.window.runner().results().has_value());
        EXPECT_EQ(ReadSequenceFolder(kRows, w.runs()).state, SequenceFolderState::Finished);
        EXPECT_EQ(w.rig.ws.runState, RunState::Idle);
        EXPECT_FALSE(fs::exists(w.state() / kRunningSequenceNote));
        break;
    }
  }
}

struct OfferCase {
  const char* folder;  // a FolderCase's name
  const char* asks;    // the question, or "" when none is asked
  int answer;
  bool goesOn;  // OfferResume's answer
  Then then;
  std::size_t row;
};

TEST(SequenceWindowOffer, AtStartUpOffersTheSequenceWhereItWasCutShortOrItsResults) {
  const std::vector<OfferCase> cases{
      {"rows 1 and 2 measured, row 3 cut short", "The sequence seq.csv ended at row 3 of 3. Go on from row 3?", IDYES,
       true, Then::MeasureFrom, 2},
      {"its copy, nothing measured", "The sequence seq.csv ended at row 1 of 3. Go on from row 1?", IDYES, true,
       Then::MeasureFrom, 0},
      {"rows 1 and 2 measured, row 3 cut short", "The sequence seq.csv ended at row 3 of 3. Go on from row 3?", IDNO,
       false, Then::Nothing, 0},
      {"every row measured, no results",
       "The sequence seq.csv ended after its last row, before its results were written. Write them from the measured "
       "rows?",
       IDYES, true, Then::WriteResults, 0},
      {"every row measured, no results",
       "The sequence seq.csv ended after its last row, before its results were written. Write them from the measured "
       "rows?",
       IDNO, false, Then::Nothing, 0},
      {"finished", "", 0, false, Then::Nothing, 0},
      {"nothing there", "", 0, false, Then::Nothing, 0},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + ", answered " + std::to_string(c.answer));
    WindowRig w;
    for (const FolderCase& f : FolderCases())
      if (std::string(f.name) == c.folder) f.make(w.runs());
    fs::create_directories(w.state());
    std::ofstream(w.state() / kRunningSequenceNote) << w.file().string();
    w.rig.win.boxAnswers = {c.answer};
    EXPECT_EQ(w.window.OfferResume(), c.goesOn);
    if (*c.asks) {
      ASSERT_FALSE(w.rig.win.boxes.empty());
      EXPECT_EQ(w.rig.win.boxes[0].text, c.asks);
    } else {
      EXPECT_EQ(w.Texts(), std::vector<std::string>{});
    }
    switch (c.then) {
      case Then::Nothing:
        EXPECT_FALSE(w.window.runner().active());
        EXPECT_FALSE(fs::exists(w.state() / kRunningSequenceNote));
        EXPECT_FALSE(fs::exists(w.runs() / kResultsCsvName) && c.answer == IDNO);
        break;
      case Then::MeasureFrom:
        EXPECT_TRUE(w.window.runner().active());
        EXPECT_EQ(w.window.runner().currentRow(), c.row);
        EXPECT_EQ(w.window.path(), w.file());
        break;
      case Then::WriteResults:
        EXPECT_FALSE(w.window.runner().active());
        EXPECT_TRUE(w.window.runner().results().has_value());
        EXPECT_EQ(ReadSequenceFolder(kRows, w.runs()).state, SequenceFolderState::Finished);
        EXPECT_FALSE(fs::exists(w.state() / kRunningSequenceNote));
        break;
    }
  }
}

// A row's run cut short left its journal under the row: its points are kept in the row's
// interrupted file before the offer, which says so, whatever the answer.
TEST(SequenceWindowOffer, KeepsTheRowsRunThatWasCutShortWhateverTheAnswer) {
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    WindowRig w;
    ASSERT_TRUE(SaveSequence(w.runs() / kSequenceCopyName, kRows));
    Measure(w.runs(), 2);
    fs::create_directories(w.state());
    {
      RunJournal journal({w.state(), RowJournalOrigin(w.runs(), 2, kRows[2])}, DefaultMethodRecord(), 1700000000000);
      for (int i = 0; i < 4; ++i) journal.AddPoint(DataPoint::Make(0.1 * (i + 1), 0.001 * i));
      ASSERT_TRUE(journal.WaitUntilSynced(std::chrono::seconds(5)));
    }  // closed as a kill leaves it: not retired
    std::ofstream(w.state() / kRunningSequenceNote) << w.file().string();
    w.rig.win.boxAnswers = {answer};
    EXPECT_EQ(w.window.OfferResume(), answer == IDYES);
    ASSERT_FALSE(w.rig.win.boxes.empty());
    EXPECT_EQ(w.rig.win.boxes[0].text,
              "The 4 points of the run of row 3 that was cut short are kept in 03-S.interrupted.wvd. The sequence "
              "seq.csv ended at row 3 of 3. Go on from row 3?");
    const ReadResult kept = ReadDataFile(w.runs() / InterruptedRowFileName(2, kRows[2]));
    ASSERT_TRUE(kept) << kept.error;
    EXPECT_EQ(kept.data.points.size(), 4u);
    EXPECT_TRUE(ScanJournals(w.state(), RowJournalOrigin(w.runs(), 2, kRows[2])).journals.empty());
  }
}

}  // namespace
}  // namespace marvane
