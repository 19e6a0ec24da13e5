// The run journals of a sequence's rows where nobody is there to be offered them: the
// points of a row's run that was cut short come back in the row's interrupted file, the
// journals of saved rows go, and nothing is lost where a file cannot be written or a
// living writer still holds its journal.

#include "sequence/sequence_journals.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/data_file.h"
#include "journal_test_support.h"
#include "test_support.h"

namespace marvane {
namespace {

namespace fs = std::filesystem;

const Sequence kRows{{SequenceRole::Standard, "A", 1e-5, 2, 1},
                     {SequenceRole::Standard, "B", 1e-4, 2, 2},
                     {SequenceRole::Standard, "C", 1e-3, 2, 3},
                     {SequenceRole::Sample, "S/1", std::nullopt, 2, 4}};

constexpr std::int64_t kStart = 1700000000123;

struct Folders {
  fs::path state() const { return stateRoot.path() / "marvane"; }
  fs::path out() const { return outRoot.path(); }
  test::TempFolder stateRoot, outRoot;
};

// The method of row index's run, as the runner sets it: the row's injections as cycles.
MethodRecord RowMethod(std::size_t index) {
  MethodRecord m = DefaultMethodRecord();
  m.valveProgram.cycleCountText.set(std::to_string(kRows[index].injections));
  m.description[1].set("10:0" + std::to_string(index));
  return m;
}

// A run of row index with points points that ended without its data being saved (the
// program killed): its journal stays, closed.
void LeaveJournal(const Folders& f, std::size_t index, int points, std::int64_t startMs) {
  RunJournal journal({f.state(), RowJournalOrigin(f.out(), index, kRows[index])}, RowMethod(index), startMs);
  for (int i = 0; i < points; ++i) journal.AddPoint(DataPoint::Make(0.1 * (i + 1), 0.001 * i));
  ASSERT_TRUE(journal.WaitUntilSynced(std::chrono::seconds(5)));
}

void WriteRun(const fs::path& file) {
  PointSeries series;
  series.Reset({DataPoint::Make(0.1, 0.01)}, PointCapacity, 0);
  ASSERT_TRUE(WriteDataFile(file, series, DefaultMethodRecord()));
}

TEST(RowJournals, ARowCutShortGetsItsNewestRunsPointsAndTheJournalsOfSavedRowsGo) {
  Folders f;
  WriteRun(f.out() / "01-A.wvd");  // row 1 saved, its journal left by a kill before its retirement
  LeaveJournal(f, 0, 4, kStart);
  LeaveJournal(f, 1, 3, kStart + 1000);  // row 2 cut short, then cut short again
  LeaveJournal(f, 1, 7, kStart + 9000);
  LeaveJournal(f, 2, 0, kStart + 20000);  // row 3 cut short before its first point
  LeaveJournal(f, 3, 5, kStart + 30000);  // row 4, whose name is no file name as it stands
  ASSERT_EQ(test::JournalFiles(f.state()).size(), 5u);

  const RowJournalRecovery recovery = RecoverRowJournals(f.state(), kRows, f.out());
  EXPECT_EQ(recovery.problems, std::vector<std::string>{});
  ASSERT_EQ(recovery.kept.size(), 2u);
  EXPECT_EQ(recovery.kept[0].row, 1u);
  EXPECT_EQ(recovery.kept[0].file, f.out() / "02-B.interrupted.wvd");
  EXPECT_EQ(recovery.kept[0].points, 7u);
  EXPECT_EQ(recovery.kept[1].row, 3u);
  EXPECT_EQ(recovery.kept[1].file, f.out() / "04-S_1.interrupted.wvd");

  const ReadResult kept = ReadDataFile(f.out() / "02-B.interrupted.wvd");
  ASSERT_TRUE(kept) << kept.error;
  ASSERT_EQ(kept.data.points.size(), 7u);
  EXPECT_DOUBLE_EQ(kept.data.points.back().t(), DataPoint::Make(0.7, 0).t());
  EXPECT_EQ(kept.data.method, RowMethod(1));  // the run's own method, its start time with it
  EXPECT_TRUE(ReadDataFile(f.out() / "04-S_1.interrupted.wvd"));
  EXPECT_FALSE(fs::exists(f.out() / "01-A.interrupted.wvd"));
  EXPECT_FALSE(fs::exists(f.out() / "03-C.interrupted.wvd"));
  EXPECT_FALSE(fs::exists(f.out() / "02-B.wvd"));  // still to be measured
  EXPECT_EQ(test::JournalFiles(f.state()), std::vector<fs::path>{});

  // A second start finds nothing more to keep.
  EXPECT_TRUE(RecoverRowJournals(f.state(), kRows, f.out()).kept.empty());
}

TEST(RowJournals, AJournalWhosePointsCannotBeWrittenStays) {
  Folders f;
  LeaveJournal(f, 1, 6, kStart);
  fs::create_directory(f.out() / "02-B.interrupted.wvd");  // in the way
  const RowJournalRecovery recovery = RecoverRowJournals(f.state(), kRows, f.out());
  EXPECT_TRUE(recovery.kept.empty());
  ASSERT_EQ(recovery.problems.size(), 1u);
  EXPECT_TRUE(
      recovery.problems[0].starts_with("The points of the run of row 2 that was cut short stay in its journal "))
      << recovery.problems[0];
  ASSERT_EQ(test::JournalFiles(f.state()).size(), 1u);

  fs::remove(f.out() / "02-B.interrupted.wvd");
  EXPECT_EQ(RecoverRowJournals(f.state(), kRows, f.out()).kept.size(), 1u);
  EXPECT_EQ(ReadDataFile(f.out() / "02-B.interrupted.wvd").data.points.size(), 6u);
}

TEST(RowJournals, AJournalALivingWriterHoldsIsPassedOver) {
  Folders f;
  RunJournal living({f.state(), RowJournalOrigin(f.out(), 0, kRows[0])}, RowMethod(0), kStart);
  living.AddPoint(DataPoint::Make(0.1, 0.0));
  ASSERT_TRUE(living.WaitUntilSynced(std::chrono::seconds(5)));
  EXPECT_TRUE(RecoverRowJournals(f.state(), kRows, f.out()).kept.empty());
  EXPECT_FALSE(fs::exists(f.out() / "01-A.interrupted.wvd"));
  EXPECT_EQ(test::JournalFiles(f.state()).size(), 1u);
}

}  // namespace
}  // namespace marvane
